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

} // namespace
