// The journal of a change of several files: its bytes, and what the reading
// refuses. The change itself, failing and dying at every step, is tested
// with the commands in file_faults_test.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <string>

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

} // namespace
