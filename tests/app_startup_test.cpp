#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <cstdlib>

#include "app/startup.h"
#include "profile_fixture.h"
#include "platform/scripted_ui.h"
#include "store/builtin_skins.h"
#include "store/picture_handles.h"
#include "store/picture_files.h"
#include "store/settings.h"
#include "ui_events.h"

namespace fs = std::filesystem;

namespace {

const std::string DEFAULT_SETTINGS("[General]\r\nprograms = 5\r\nradius = 100\r\nskin = skin1\r\n");

class Startup : public fixture::ProfileTest {
protected:
    // Runs the program until it ends; the exit code it ended with.
    static int run()
    {
        try {
            startup();
        } catch (const ProcessEnded& ended) {
            return ended.exitCode;
        }
        ADD_FAILURE() << "startup returned without ending the process";
        return -1;
    }

    // Runs the program until a close request ends it, keeping the slot buttons
    // as they were while the loop ran.
    static int runToACloseRequest(std::map<int, ScriptedControl>& buttons)
    {
        scriptedUi.events = {closeRequest()};
        scriptedUi.onCall = [&](const std::string& line) {
            if (line == "waitEvent 100")
                buttons = scriptedUi.controls;
        };
        return run();
    }

    static std::ptrdiff_t indexOf(const std::string& line)
    {
        const auto& log = scriptedUi.log;
        const auto it = std::find(log.begin(), log.end(), line);
        return it == log.end() ? -1 : it - log.begin();
    }

};

TEST_F(Startup, FirstRunInstallsOpensTheHiddenRingAndWritesTheSettingsAtTheEnd)
{
    scriptedUi.events = {closeRequest()};
    // What the buttons show and whether data.ini exists, seen while the loop runs.
    std::map<int, ScriptedControl> buttons;
    std::optional<bool> settingsDuringLoop;
    scriptedUi.onCall = [&](const std::string& line) {
        if (line == "waitEvent 100") {
            buttons = scriptedUi.controls;
            settingsDuringLoop = fs::exists(data / "data.ini");
        }
    };

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(fs::is_directory(data / "Skins"));
    for (const char* name : {"skin1_l1", "skin1_l2", "skin1_l3", "skin2_l1", "skin2_l2", "skin2_l3"})
        EXPECT_TRUE(fs::is_regular_file(data / "Skins" / name)) << name;
    ASSERT_EQ(settingsDuringLoop, std::optional<bool>(false));
    EXPECT_EQ(fixture::readBytes(data / "data.ini"), DEFAULT_SETTINGS);

    // The ring at the hidden position, owned by the anchor.
    const std::ptrdiff_t anchor = indexOf("openWindow 1 0 0 0 0 0 -1 ");
    const std::ptrdiff_t ring = indexOf("openWindow 0 1 0 -264 264 264 1 ");
    ASSERT_GE(anchor, 0);
    ASSERT_GT(ring, anchor);
    EXPECT_EQ(scriptedCalls("openWindow").size(), 2u);

    const std::optional<Picture> emptyLayer = decodePng(std::string(builtinSkinPng(1, 3)));
    ASSERT_TRUE(emptyLayer);
    ASSERT_EQ(buttons.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const ScriptedControl& button = buttons.at(i);
        EXPECT_EQ(button.window, RING_WINDOW);
        EXPECT_EQ(button.tooltip, "leer");
        ASSERT_TRUE(button.picture);
        EXPECT_EQ(button.picture->pixels, emptyLayer->pixels);
    }

    // The menu after the ring, the loop after the menu, release and exit last.
    const std::ptrdiff_t menu = indexOf("createPopupMenu 0");
    const std::ptrdiff_t wait = indexOf("waitEvent 100");
    EXPECT_GT(menu, ring);
    EXPECT_GT(wait, menu);
    EXPECT_EQ(scriptedUi.log.front(), "initPlatform");
    const std::vector<std::string> tail(scriptedUi.log.end() - 4, scriptedUi.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"closeWindow 0", "closeWindow 1", "releasePlatform", "endProcess 0"}));
    EXPECT_TRUE(scriptedCalls("messageBox").empty());
    EXPECT_EQ(pictureOf(EMPTY_LAYER), nullptr); // every picture released
    // Every window, control, bitmap and menu made was destroyed again.
    EXPECT_EQ(scriptedUi.created.windows, 2);
    EXPECT_EQ(scriptedUi.created.controls, 6);
    EXPECT_EQ(scriptedUi.created.menus, 2); // the slot menu and the icon's
    EXPECT_TRUE(scriptedUi.destroyed == scriptedUi.created);
    EXPECT_EQ(scriptedLiveCounts(), ScriptedLiveCounts{});
}

TEST_F(Startup, DataFolderBlockedByAFileShowsOnlyTheMessage)
{
    std::ofstream(data).put('x');

    EXPECT_EQ(run(), 0);

    EXPECT_EQ(scriptedCalls("messageBox"),
              (std::vector<std::string>{"messageBox Error|Das Programm hat keine Rechte Informationen auf dem "
                                        "Computer zu speichern. Dies ist aber notwendig f\xFCr den Betrieb!|ok"}));
    EXPECT_TRUE(scriptedCalls("openWindow").empty());
    EXPECT_TRUE(scriptedCalls("closeWindow").empty());
    EXPECT_TRUE(scriptedCalls("waitEvent").empty());
    EXPECT_EQ(scriptedUi.log.back(), "endProcess 0");
    // Nothing written: the profile folder holds only the file in the way.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_EQ(fixture::readBytes(data), "x");
}

TEST_F(Startup, ExistingFolderWithoutSkinsLoadsSettingsAndSlots)
{
    fs::create_directory(data);
    std::ofstream(data / "data.ini", std::ios::binary) << "[general]\r\nprograms = 1\r\nradius = 10\r\nskin = mine\r\n";
    std::ofstream(data / "icon_1_p.zv", std::ios::binary) << "C:\\Tools\\edit.exe\r\nedit.exe\r\n" << '\0';
    std::map<int, ScriptedControl> buttons;
    EXPECT_EQ(runToACloseRequest(buttons), 0);

    // radius 10 reads as 64: side 192, two slots.
    EXPECT_GE(indexOf("openWindow 0 1 0 -192 192 192 1 "), 0);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons.at(0).tooltip, "leer");
    EXPECT_EQ(buttons.at(1).tooltip, "edit.exe");
    // No layers and no face file: both buttons show nothing.
    EXPECT_FALSE(buttons.at(0).picture);
    EXPECT_FALSE(buttons.at(1).picture);
    EXPECT_FALSE(fs::exists(data / "Skins"));
    EXPECT_EQ(fixture::readBytes(data / "data.ini"), std::string("[General]\r\nprograms = 1\r\nradius = 64\r\nskin = mine\r\n"));
}

// A virus scanner may hold data.ini for a moment at logon: the start reads it
// again until it is free, and only a file held through every try leaves the
// defaults for the run, with the file kept as it is.
TEST_F(Startup, ASettingsFileHeldForAMomentIsReadOnceFree)
{
    const std::string edited = "[General]\r\nprograms = 2\r\nradius = 130\r\nskin = mine\r\n; by hand\r\n";
    const std::string saved = "[General]\r\nprograms = 2\r\nradius = 130\r\nskin = mine\r\n";
    struct Case {
        int readsRefused;
        std::size_t slots;
        std::string ring; // the ring window as it opens, sized by the radius
        std::string atTheEnd;
    } cases[] = {
        {1, 3, "openWindow 0 1 0 -324 324 324 1 ", saved},
        {SETTINGS_READ_RETRIES, 3, "openWindow 0 1 0 -324 324 324 1 ", saved},
        {SETTINGS_READ_RETRIES + 1, 6, "openWindow 0 1 0 -264 264 264 1 ", edited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("reads refused: " + std::to_string(c.readsRefused));
        fs::remove_all(data);
        fs::create_directory(data);
        fixture::writeBytes(data / "data.ini", edited);
        heldFiles = {{(data / "data.ini").string(), c.readsRefused}};
        resetScriptedUi();
        scriptedUi.profileFolder = dir.string() + "\\";
        std::map<int, ScriptedControl> buttons;
        EXPECT_EQ(runToACloseRequest(buttons), 0);
        EXPECT_TRUE(heldFiles.empty()) << "the start tried until the file was let go";
        EXPECT_EQ(buttons.size(), c.slots);
        EXPECT_GE(indexOf(c.ring), 0);
        EXPECT_EQ(fixture::readBytes(data / "data.ini"), c.atTheEnd);
    }
}

TEST_F(Startup, AddedSlotThenQuitReachesTheSettingsFile)
{
    scriptedUi.events = {menuEvent(2), menuEvent(3)};

    EXPECT_EQ(run(), 0);

    EXPECT_EQ(fixture::readBytes(data / "data.ini"), std::string("[General]\r\nprograms = 6\r\nradius = 110\r\nskin = skin1\r\n"));
    EXPECT_FALSE(fs::exists(data / "icon_6_p.zv"));
    EXPECT_EQ(scriptedUi.log.back(), "endProcess 0");
}

TEST_F(Startup, RunsAgainFromAFreshStateAfterAnEarlierRun)
{
    scriptedUi.events = {menuEvent(2), menuEvent(3)};
    ASSERT_EQ(run(), 0);
    resetScriptedUi();
    scriptedUi.profileFolder = dir.string() + "\\";
    scriptedUi.events = {closeRequest()};

    EXPECT_EQ(run(), 0);

    // Seven slots from the saved count, not left over from the first run.
    EXPECT_EQ(scriptedCalls("createPictureControl").size(), 7u);
    EXPECT_GE(indexOf("openWindow 0 1 0 -284 284 284 1 "), 0);
}

} // namespace

TEST_F(Startup, TheEndOfTheSessionWritesTheSettingsOnceBeforeTheProcessIsEnded)
{
    scriptedUi.events = {menuEvent(2)};
    std::vector<std::optional<std::string>> seen; // data.ini after each notice
    int waits = 0;
    scriptedUi.onCall = [&](const std::string& line) {
        if (line != "waitEvent 100" || ++waits != 3)
            return;
        fs::remove(data / "data.ini"); // written when the slot was added
        endScriptedSession(false);      // called off: nothing written
        seen.push_back(fixture::readBytes(data / "data.ini"));
        endScriptedSession(true);
        seen.push_back(fixture::readBytes(data / "data.ini"));
        fs::remove(data / "data.ini");
        endScriptedSession(true); // another window's notice
        seen.push_back(fixture::readBytes(data / "data.ini"));
        // The system ends the process; the main loop never returns.
        throw ProcessEnded{1};
    };

    EXPECT_EQ(run(), 1);

    const std::string added("[General]\r\nprograms = 6\r\nradius = 110\r\nskin = skin1\r\n");
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{std::nullopt, added, std::nullopt}));
    EXPECT_TRUE(scriptedCalls("releasePlatform").empty());
    EXPECT_LT(indexOf("onSessionEnd"), indexOf("waitEvent 100"));
}

TEST_F(Startup, ACalledOffSessionEndLetsTheNextSaveAndAClosingRequestEndsTheRun)
{
    scriptedUi.events = {menuEvent(2)};
    std::vector<std::optional<std::string>> seen; // data.ini after each session end
    int waits = 0;
    scriptedUi.onCall = [&](const std::string& line) {
        if (line != "waitEvent 100" || ++waits != 3)
            return;
        endScriptedSession(true); // a logoff, saved...
        seen.push_back(fixture::readBytes(data / "data.ini"));
        fs::remove(data / "data.ini");
        endScriptedSession(false); // ...then called off by another program
        endScriptedSession(true, true); // an installer needs velquor closed
        seen.push_back(fixture::readBytes(data / "data.ini"));
        fs::remove(data / "data.ini");
        endScriptedSession(true, true); // another window's notice
        seen.push_back(fixture::readBytes(data / "data.ini"));
    };

    EXPECT_EQ(run(), 0);

    const std::string added("[General]\r\nprograms = 6\r\nradius = 110\r\nskin = skin1\r\n");
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{added, added, std::nullopt}));
    // The run ended as on a close request: saved once more, everything released.
    EXPECT_EQ(fixture::readBytes(data / "data.ini"), added);
    EXPECT_EQ(scriptedCalls("waitEvent").size(), 3u);
    EXPECT_EQ(scriptedCalls("releasePlatform").size(), 1u);
}

TEST_F(Startup, TemporariesLeftByACrashAreRemovedAtTheNextStart)
{
    fs::create_directories(data / "Skins");
    const std::vector<fs::path> strays = {data / "~vq4711-3.tmp", data / "~vqgone_p.zv", data / "~vqgone.png",
                                          data / "Skins" / "~vq4711-9.tmp"};
    for (const fs::path& stray : strays)
        std::ofstream(stray, std::ios::binary) << "half";
    std::ofstream(data / "icon_0_p.zv", std::ios::binary) << "C:\\a.exe\r\na.exe\r\n" << '\0';
    std::ofstream(data / "Skins" / "skin1_l1", std::ios::binary) << builtinSkinPng(1, 1);
    std::map<int, ScriptedControl> buttons;
    EXPECT_EQ(runToACloseRequest(buttons), 0);

    for (const fs::path& stray : strays)
        EXPECT_FALSE(fs::exists(stray)) << stray;
    EXPECT_TRUE(fs::exists(data / "icon_0_p.zv"));
    EXPECT_TRUE(fs::exists(data / "Skins" / "skin1_l1"));
    ASSERT_EQ(buttons.size(), 6u);
    EXPECT_EQ(buttons.at(0).tooltip, "a.exe");
}

// Without a profile folder every path would name a folder at the root of the
// current drive: the start ends with the message instead.
TEST_F(Startup, AnUnknownProfileFolderShowsOnlyTheMessage)
{
    ASSERT_FALSE(fs::exists("/velquor_ZV"));
    scriptedUi.profileFolder = "";

    EXPECT_EQ(run(), 0);

    EXPECT_EQ(scriptedCalls("messageBox"),
              (std::vector<std::string>{"messageBox Error|Das Programm hat keine Rechte Informationen auf dem "
                                        "Computer zu speichern. Dies ist aber notwendig f\xFCr den Betrieb!|ok"}));
    EXPECT_TRUE(scriptedCalls("openWindow").empty());
    EXPECT_EQ(scriptedUi.log.back(), "endProcess 0");
    EXPECT_FALSE(fs::exists("/velquor_ZV"));
    EXPECT_FALSE(fs::exists("velquor_ZV"));
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(Startup, ASecondCopyShowsOneBoxAndTouchesNoFile)
{
    fs::create_directories(data / "Skins");
    const std::map<fs::path, std::string> files = {
        {data / "data.ini", "[General]\r\nprograms = 1\r\nradius = 100\r\nskin = skin1\r\n"},
        {data / "icon_0_p.zv", std::string("C:\\a.exe\r\na.exe\r\n") + '\0'},
        {data / "~vq4711-3.tmp", "the first copy writes this right now"},
        {data / "Skins" / "skin1_l1", std::string(builtinSkinPng(1, 1))},
    };
    for (const auto& [path, bytes] : files)
        fixture::writeBytes(path, bytes);
    const auto stamp = fs::file_time_type(std::chrono::seconds(1000000));
    for (const auto& [path, bytes] : files)
        fs::last_write_time(path, stamp);
    scriptedUi.otherCopyRuns = true;
    scriptedUi.boxAnswers = {BoxAnswer::Ok};

    EXPECT_EQ(run(), 0);

    EXPECT_EQ(scriptedUi.log,
              (std::vector<std::string>{"initPlatform", "claimSingleCopy",
                                        "messageBox ZV Velquor|ZV Velquor l\xE4uft bereits.\r"
                                        "Der Ring erscheint am Mauszeiger, solange Sie die Strg-Taste gedr\xFC"
                                        "ckt halten.|ok",
                                        "releasePlatform", "endProcess 0"}));
    for (const auto& [path, bytes] : files) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(fixture::readBytes(path), bytes);
        EXPECT_EQ(fs::last_write_time(path), stamp);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 4); // with Skins
}

TEST_F(Startup, TheOneCopyMarkIsClaimedBeforeAnyFileIsTouched)
{
    scriptedUi.events = {closeRequest()};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(indexOf("claimSingleCopy"), 1);
    EXPECT_GT(indexOf("shellProfileFolder"), 1);
    EXPECT_TRUE(scriptedCalls("messageBox").empty());
    EXPECT_TRUE(fs::exists(data / "data.ini"));
}
