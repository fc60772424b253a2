// The journal of a change of several files: its bytes, what the reading
// refuses, and a journal whose files other programs removed, renamed or
// replaced. The change itself, failing and dying at every step, is tested
// with the commands in file_faults_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "profile_fixture.h"
#include "store/journal.h"

namespace {

TEST(Journal, BytesOfAChangeWithSettings)
{
    Journal journal;
    journal.settingsBefore = Settings{3, 130, "sk\xE4n"};
    journal.moves = {{"icon_1_p.zv", "~vqgone_p.zv"}, {"icon_2.png", "icon_1.png"}};
    const std::string bytes = "velquor file change 1\r\nundo\r\nsettings\r\n3\r\n130\r\nsk\xE4n\r\n"
                              "move\r\nicon_1_p.zv\r\n~vqgone_p.zv\r\nmove\r\nicon_2.png\r\nicon_1.png\r\n";
    EXPECT_EQ(journalBytes(journal), bytes);
    const Journal read = parseJournal(bytes).value();
    EXPECT_EQ(read.state, ChangeState::Undo);
    EXPECT_EQ(read.moves, journal.moves);
    ASSERT_TRUE(read.settingsBefore);
    EXPECT_EQ(read.settingsBefore->programs, 3);
    EXPECT_EQ(read.settingsBefore->radius, 130);
    EXPECT_EQ(read.settingsBefore->skin, "sk\xE4n");

    journal.state = ChangeState::Done;
    journal.settingsBefore.reset();
    EXPECT_EQ(journalBytes(journal), "velquor file change 1\r\ndone\r\nmove\r\nicon_1_p.zv\r\n~vqgone_p.zv\r\n"
                                     "move\r\nicon_2.png\r\nicon_1.png\r\n");
    EXPECT_EQ(parseJournal(journalBytes(journal))->state, ChangeState::Done);
}

TEST(Journal, AnythingElseIsNoJournal)
{
    const std::string head = "velquor file change 1\r\nundo\r\n";
    const std::string refused[] = {
        "",
        "velquor file change 2\r\nundo\r\n",
        "velquor file change 1\r\nredo\r\n",
        "velquor file change 1\nundo\n",
        head + "move\r\nicon_1.png\r\n",                         // no target
        head + "move\r\n..\\data.ini\r\nicon_1.png\r\n",         // outside the data folder
        head + "move\r\nC:\\x.png\r\nicon_1.png\r\n",
        head + "move\r\nicon_1.png\r\nsub/icon_1.png\r\n",
        head + "move\r\n..\r\nicon_1.png\r\n",
        head + "move\r\n\r\nicon_1.png\r\n",
        head + "move\r\n" + std::string(256, 'a') + "\r\nicon_1.png\r\n",
        head + std::string("move\r\nicon\0.png\r\nicon_1.png\r\n", 29),
        head + "settings\r\n3\r\n130\r\n",                        // cut short
        head + "settings\r\nthree\r\n130\r\nskin1\r\n",
        head + "settings\r\n99999999999\r\n130\r\nskin1\r\n",
        head + "settings\r\n3\r\n130\r\nskin1\r\nsettings\r\n3\r\n130\r\nskin1\r\n",
        head + "move\r\na\r\nb\r\nsettings\r\n3\r\n130\r\nskin1\r\n", // settings after a move
        head + "delete\r\nicon_1.png\r\n",
        head + "settings\r\n3\r\n130\r\n" + std::string(253, 's') + "\r\n", // longer than a skin is read
    };
    for (const std::string& bytes : refused)
        EXPECT_FALSE(parseJournal(bytes)) << ::testing::PrintToString(bytes);
    EXPECT_TRUE(parseJournal(head));
    EXPECT_TRUE(parseJournal(head + "move\r\n" + std::string(255, 'a') + "\r\nicon_1.png"));
    // The longest skin name that the settings are read with.
    const std::optional<Journal> longest =
        parseJournal(head + "settings\r\n3\r\n130\r\n" + std::string(MAX_SKIN_NAME, 's') + "\r\n");
    ASSERT_TRUE(longest && longest->settingsBefore);
    EXPECT_EQ(longest->settingsBefore->skin, std::string(252, 's'));
}

// Windows drops a trailing dot or space, compares names without case and
// opens a device for CON, NUL, COM1 and the like in any folder: a journal
// naming a file by another of its names, or a device, is none of ours.
TEST(Journal, NamesThatWindowsTakesOtherwiseAreRefused)
{
    const std::string head = "velquor file change 1\r\nundo\r\n";
    const auto movesOf = [&head](const std::string& from, const std::string& to) {
        return head + "move\r\n" + from + "\r\n" + to + "\r\n";
    };
    struct Case {
        std::string from, to;
        bool read;
    } cases[] = {
        {"icon_1.png.", "~vqgone.png", false},       // icon_1.png
        {"icon_1.png ", "~vqgone.png", false},
        {"icon_1.png", "~vqgone.png. . .", false},
        {"...", "icon_1.png", false},                // the folder itself
        {"CON", "icon_1.png", false},
        {"icon_1.png", "nul.png", false},
        {"icon_1.png", "Aux .txt", false},
        {"com1.zv", "icon_1.png", false},
        {"LPT9", "icon_1.png", false},
        {"COM\xB9", "icon_1.png", false},            // superscript one
        {"CONOUT$", "icon_1.png", false},
        {"icon_1.png", "a*b", false},
        {"icon_1.png", "a?b", false},
        {"icon_1.png", "a<b>", false},
        {"icon_1.png", "a|b", false},
        {"icon_1.png", "a\"b", false},
        {"icon_1.png", "tab\there", false},
        {"icon_1.png", "ICON_1.PNG", false},        // one file under two names
        {"\xE4.png", "\xC4.png", false},
        {"\x9A.png", "\x8A.png", false},
        {"\xFF.png", "\x9F.png", false},
        // Names that are no device and no other file's.
        {"icon_1.png", "~vqgone.png", true},
        {"console", "COM10", true},
        {"LPT0", "nul_", true},
        {".hidden", "a.b c", true},
        {"\xDF.png", "ss.png", true},
        {"icon_1.png", "icon_1.png", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseJournal(movesOf(c.from, c.to)).has_value(), c.read) << c.from << " -> " << c.to;
    // Case makes one file of names in different moves too.
    EXPECT_FALSE(parseJournal(movesOf("icon_1.png", "~vqgone.png") + "move\r\nICON_2.png\r\nIcon_1.png\r\n"));
}

using Moves = std::vector<std::pair<std::string, std::string>>;
using Files = std::map<std::string, std::string>; // name in the data folder -> bytes

// Journals as the commands write them, one kind of slot file each.
const Moves SET_ASIDE = {{"icon_1.png", "~vqgone.png"}};
const Moves REASSIGNED = {{"icon_1.png", "~vqgone.png"}, {"~vqnew.png", "icon_1.png"}};
const Moves MOVED_DOWN = {{"icon_1.png", "~vqgone.png"}, {"icon_2.png", "icon_1.png"}};
const Moves TWO_SET_ASIDE = {{"icon_1.png", "~vqgone.png"}, {"icon_1_org.png", "~vqgone_org.png"}};

// A change left in its journal whose files another program has touched since:
// the names on disk fit no count of renames, or two equally. Bytes "1", "2",
// "new" and "org" are the change's files, "stranger" another program's.
struct LeftChange {
    const char* what;
    ChangeState state;
    Moves moves;
    Files before;
    Files after; // after the start resolved it
};

const LeftChange LEFT_CHANGES[] = {
    {"one rename made", ChangeState::Undo, SET_ASIDE, {{"~vqgone.png", "1"}}, {{"icon_1.png", "1"}}},
    {"one rename, source and target both gone", ChangeState::Undo, SET_ASIDE, {}, {}},
    {"one rename, the set-aside file renamed elsewhere", ChangeState::Undo, SET_ASIDE, {{"kept.png", "1"}},
     {{"kept.png", "1"}}},
    {"one rename not made, a stranger in the target's place", ChangeState::Undo, SET_ASIDE,
     {{"icon_1.png", "1"}, {"~vqgone.png", "stranger"}}, {{"icon_1.png", "1"}, {"~vqgone.png", "stranger"}}},
    {"one rename made, a stranger in the source's place", ChangeState::Undo, SET_ASIDE,
     {{"icon_1.png", "stranger"}, {"~vqgone.png", "1"}}, {{"icon_1.png", "stranger"}, {"~vqgone.png", "1"}}},

    {"reassignment, nothing made", ChangeState::Undo, REASSIGNED, {{"icon_1.png", "1"}, {"~vqnew.png", "new"}},
     {{"icon_1.png", "1"}}},
    {"reassignment, set aside", ChangeState::Undo, REASSIGNED, {{"~vqgone.png", "1"}, {"~vqnew.png", "new"}},
     {{"icon_1.png", "1"}}},
    {"reassignment made", ChangeState::Undo, REASSIGNED, {{"icon_1.png", "new"}, {"~vqgone.png", "1"}},
     {{"icon_1.png", "1"}}},
    // Made with the set-aside file gone, or not made with the incoming one
    // gone: the file in the slot's place stays.
    {"reassignment, both temporaries gone", ChangeState::Undo, REASSIGNED, {{"icon_1.png", "new"}},
     {{"icon_1.png", "new"}}},
    {"reassignment, the new file gone from the slot's place", ChangeState::Undo, REASSIGNED, {{"~vqgone.png", "1"}},
     {{"icon_1.png", "1"}}},
    {"reassignment, every file gone", ChangeState::Undo, REASSIGNED, {}, {}},
    {"reassignment not made, a stranger in the set-aside place", ChangeState::Undo, REASSIGNED,
     {{"icon_1.png", "1"}, {"~vqgone.png", "stranger"}, {"~vqnew.png", "new"}},
     {{"icon_1.png", "1"}, {"~vqgone.png", "stranger"}}},
    {"reassignment set aside, a stranger in the slot's place", ChangeState::Undo, REASSIGNED,
     {{"icon_1.png", "stranger"}, {"~vqgone.png", "1"}, {"~vqnew.png", "new"}},
     {{"icon_1.png", "stranger"}, {"~vqgone.png", "1"}}},

    {"slot moved down", ChangeState::Undo, MOVED_DOWN, {{"icon_1.png", "2"}, {"~vqgone.png", "1"}},
     {{"icon_1.png", "1"}, {"icon_2.png", "2"}}},
    {"slot moved down, the set-aside file gone", ChangeState::Undo, MOVED_DOWN, {{"icon_1.png", "2"}},
     {{"icon_1.png", "2"}}},
    {"slot set aside, the next slot's file gone", ChangeState::Undo, MOVED_DOWN, {{"~vqgone.png", "1"}},
     {{"icon_1.png", "1"}}},
    {"nothing moved, a stranger in the set-aside place", ChangeState::Undo, MOVED_DOWN,
     {{"icon_1.png", "1"}, {"icon_2.png", "2"}, {"~vqgone.png", "stranger"}},
     {{"icon_1.png", "1"}, {"icon_2.png", "2"}, {"~vqgone.png", "stranger"}}},

    {"two set aside, the first one gone", ChangeState::Undo, TWO_SET_ASIDE, {{"~vqgone_org.png", "org"}},
     {{"icon_1_org.png", "org"}}},
    {"two set aside, a stranger in the first one's place", ChangeState::Undo, TWO_SET_ASIDE,
     {{"icon_1.png", "stranger"}, {"~vqgone.png", "1"}, {"~vqgone_org.png", "org"}},
     {{"icon_1.png", "stranger"}, {"~vqgone.png", "1"}, {"icon_1_org.png", "org"}}},
    {"one of two set aside, a stranger in the second target's place", ChangeState::Undo, TWO_SET_ASIDE,
     {{"~vqgone.png", "1"}, {"icon_1_org.png", "org"}, {"~vqgone_org.png", "stranger"}},
     {{"icon_1.png", "1"}, {"icon_1_org.png", "org"}, {"~vqgone_org.png", "stranger"}}},

    {"held, the set-aside file gone", ChangeState::Done, MOVED_DOWN, {{"icon_1.png", "2"}}, {{"icon_1.png", "2"}}},
    {"held, the moved file gone", ChangeState::Done, MOVED_DOWN, {{"~vqgone.png", "1"}}, {}},
};

class LeftChangeTest : public fixture::ProfileTest {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        makeDataFolder();
    }

    void lay(const LeftChange& c)
    {
        std::filesystem::remove_all(data);
        makeDataFolder();
        Journal journal;
        journal.state = c.state;
        journal.moves = c.moves;
        fixture::writeBytes(data / "~vqchange.zv", journalBytes(journal));
        for (const auto& [name, bytes] : c.before)
            fixture::writeBytes(data / name, bytes);
    }

    Files onDisk() const
    {
        Files files;
        for (const auto& entry : std::filesystem::directory_iterator(data))
            files[entry.path().filename().string()] = *fixture::readBytes(entry.path());
        return files;
    }
};

// Each such change is resolved at the first try: none blocks the commands and
// the starts for good. A file held by another program only delays it: once
// let go, the next try resolves the change to the same files.
TEST_F(LeftChangeTest, AChangeWhoseFilesOthersTouchedIsResolved)
{
    for (const LeftChange& c : LEFT_CHANGES) {
        lay(c);
        std::vector<std::string> holds = {""};
        for (const auto& [name, bytes] : onDisk())
            holds.push_back(name);
        for (const std::string& held : holds) {
            SCOPED_TRACE(std::string(c.what) + (held.empty() ? "" : ", " + held + " held at first"));
            lay(c);
            if (!held.empty())
                heldFiles = {{(data / held).string()}};
            Resolution resolution = Resolution::NothingPending;
            const bool resolved = resolvePendingChange(&resolution);
            EXPECT_TRUE(resolved || !held.empty()) << "nothing held";
            EXPECT_EQ(exists("~vqchange.zv"), !resolved);
            heldFiles.clear();
            if (!resolved) {
                EXPECT_TRUE(resolvePendingChange(&resolution)) << "once let go";
            }
            EXPECT_EQ(resolution, Resolution::Resolved);
            Files now = onDisk();
            // A temporary held while the change was resolved is left for the
            // next start to remove.
            if (resolved && held.rfind(TEMPORARY_PREFIX, 0) == 0 && !c.after.count(held))
                now.erase(held);
            EXPECT_EQ(now, c.after);
        }
    }
}

} // namespace
