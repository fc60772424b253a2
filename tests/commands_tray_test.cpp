// The notification-area icon through the seam: added at start, removed at
// every kind of end, added again when Explorer restarts; its menu and each
// entry's effect; the first start's note; the Startup shortcut written all or
// nothing, read back, and another copy's replaced only after a question.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/startup.h"
#include "commands/slot_menu.h"
#include "commands/start_with_windows.h"
#include "commands/tray_menu.h"
#include "platform/files.h"
#include "platform/scripted_ui.h"
#include "profile_fixture.h"
#include "ring/ring_reveal.h"
#include "ring/ring_window.h"
#include "ui_events.h"

namespace fs = std::filesystem;

namespace {

// The dash is the en dash of Windows-1252, one byte.
const std::string TIP = "ZV Velquor \x96 Strg halten zeigt den Ring";
const std::string NOTE = "showTrayNote ZV Velquor l\xE4uft im Hintergrund|"
                         "Halten Sie die Strg-Taste gedr\xFC" "ckt: Der Ring erscheint am Mauszeiger. "
                         "Ein Rechtsklick auf einen Button \xF6" "ffnet sein Men\xFC. "
                         "Dateien lassen sich auf den Ring ziehen.";
const std::string PROGRAM = "C:\\Tools\\velquor\\velquor.exe";
const std::string OUR_LINK = "scripted link\n" + PROGRAM + "\nC:\\Tools\\velquor";
const std::string OTHER_LINK = "scripted link\nD:\\Old\\velquor.exe\nD:\\Old";
const std::string OTHER_QUESTION = "messageBox Frage|Mit Windows startet bisher eine andere Kopie von ZV Velquor:\r"
                                   "D:\\Old\\velquor.exe\r"
                                   "Soll stattdessen diese Kopie mit Windows starten?\r" + PROGRAM + "|yesno";

UiEvent trayClick(int x, int y)
{
    UiEvent e;
    e.kind = UiEventKind::TrayIconEvent;
    e.x = x;
    e.y = y;
    return e;
}

class Tray : public fixture::ProfileTest {
protected:
    fs::path startupDir;

    void SetUp() override
    {
        ProfileTest::SetUp();
        startupDir = dir / "Startup";
        fs::create_directories(startupDir);
        scriptedUi.startupFolder = startupDir.string();
    }

    void TearDown() override
    {
        failFileStep = nullptr;
        ProfileTest::TearDown();
    }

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

    static std::ptrdiff_t indexOf(const std::string& line)
    {
        const auto& log = scriptedUi.log;
        const auto it = std::find(log.begin(), log.end(), line);
        return it == log.end() ? -1 : it - log.begin();
    }

    // The calls that concern the icon, in order.
    static std::vector<std::string> trayCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& line : scriptedUi.log)
            if (line.rfind("addTrayIcon", 0) == 0 || line.rfind("removeTrayIcon", 0) == 0 ||
                line.rfind("showTrayNote", 0) == 0)
                calls.push_back(line);
        return calls;
    }

    fs::path link() const { return startupDir / "ZV Velquor.lnk"; }
    std::optional<std::string> linkBytes() const { return fixture::readBytes(link()); }
    std::vector<std::string> startupNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(startupDir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// ---------------------------------------------------------------- the icon ---

TEST_F(Tray, TheFirstStartAddsTheIconWithItsTipAndShowsTheNoteOnce)
{
    scriptedUi.events = {closeRequest()};
    // While the loop runs: the end destroys the menus and removes the icon.
    std::size_t trayMenuEntries = 0;
    std::optional<std::string> tipWhileRunning;
    scriptedUi.onCall = [&](const std::string& line) {
        if (line == "waitEvent 100") {
            trayMenuEntries = scriptedUi.menus[TRAY_MENU].size();
            tipWhileRunning = scriptedUi.trayTip;
        }
    };
    ASSERT_EQ(run(), 0);
    scriptedUi.onCall = nullptr;

    EXPECT_EQ(trayCalls(), (std::vector<std::string>{"addTrayIcon " + TIP, NOTE, "removeTrayIcon"}));
    // On the anchor window, once it exists; removed before it is closed.
    EXPECT_GT(indexOf("addTrayIcon " + TIP), indexOf("openWindow 1 0 0 0 0 0 -1 "));
    EXPECT_LT(indexOf("addTrayIcon " + TIP), indexOf("waitEvent 100"));
    EXPECT_LT(indexOf("removeTrayIcon"), indexOf("closeWindow 1"));
    EXPECT_EQ(tipWhileRunning, TIP);
    EXPECT_EQ(trayMenuEntries, 5u);

    // Later starts find the data folder: no note.
    for (int run_ = 0; run_ < 2; ++run_) {
        resetScriptedUi();
        scriptedUi.profileFolder = dir.string() + "\\";
        scriptedUi.startupFolder = startupDir.string();
        scriptedUi.events = {closeRequest()};
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(trayCalls(), (std::vector<std::string>{"addTrayIcon " + TIP, "removeTrayIcon"}));
    }
}

TEST_F(Tray, WithoutANotificationAreaNothingElseChanges)
{
    scriptedUi.trayAvailable = false;
    scriptedUi.events = {menuEvent(2), closeRequest()};
    ASSERT_EQ(run(), 0);

    // No note and no removal of an icon that never came; the run as ever.
    EXPECT_EQ(trayCalls(), (std::vector<std::string>{"addTrayIcon " + TIP}));
    EXPECT_EQ(scriptedCalls("createPictureControl").size(), 13u); // six, then seven after the rebuild
    EXPECT_EQ(fixture::readBytes(data / "data.ini"),
              std::string("[General]\r\nprograms = 6\r\nradius = 110\r\nskin = skin1\r\n"));
}

TEST_F(Tray, EveryNormalEndRemovesTheIcon)
{
    struct Case {
        const char* name;
        std::vector<UiEvent> events;
    };
    const std::vector<Case> cases = {
        {"close request", {closeRequest()}},
        {"Beenden in the slot menu", {controlEvent(0, ClickKind::RightClick), menuEvent(3)}},
        {"Beenden in the icon's menu", {trayClick(1000, 740), menuEvent(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScriptedUi();
        scriptedUi.profileFolder = dir.string() + "\\";
        scriptedUi.startupFolder = startupDir.string();
        scriptedUi.events = {c.events.begin(), c.events.end()};
        ASSERT_EQ(run(), 0);
        const std::vector<std::string> calls = trayCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "removeTrayIcon");
        EXPECT_FALSE(scriptedUi.trayTip);
        EXPECT_LT(indexOf("removeTrayIcon"), indexOf("closeWindow 1"));
        EXPECT_TRUE(fs::exists(data / "data.ini"));
    }
}

TEST_F(Tray, TheSessionEndRemovesTheIconOnceAndACalledOffEndBringsItBack)
{
    fs::create_directories(data);
    scriptedUi.events = {menuEvent(2)};
    std::vector<std::vector<std::string>> seen; // the icon calls after each notice
    int waits = 0;
    scriptedUi.onCall = [&](const std::string& line) {
        if (line != "waitEvent 100" || ++waits != 3)
            return;
        endScriptedSession(true);
        seen.push_back(trayCalls());
        endScriptedSession(true); // another window's notice
        seen.push_back(trayCalls());
        endScriptedSession(false); // called off: the icon comes back
        seen.push_back(trayCalls());
        endScriptedSession(true, true); // the Restart Manager: removed, then the run ends
    };
    ASSERT_EQ(run(), 0);

    const std::string add = "addTrayIcon " + TIP;
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{add, "removeTrayIcon"},
                                                           {add, "removeTrayIcon"},
                                                           {add, "removeTrayIcon", add}}));
    EXPECT_EQ(trayCalls(), (std::vector<std::string>{add, "removeTrayIcon", add, "removeTrayIcon"}));
    EXPECT_FALSE(scriptedUi.trayTip);
}

TEST_F(Tray, ExplorerRestartedAddsTheIconAgainEvenWhenItWasMissingAtStart)
{
    fs::create_directories(data);
    scriptedUi.trayAvailable = false;
    int waits = 0;
    scriptedUi.onCall = [&](const std::string& line) {
        if (line != "waitEvent 100")
            return;
        ++waits;
        if (waits == 2) { // Explorer comes up
            scriptedUi.trayAvailable = true;
            scriptedUi.trayRestarts = 1;
        } else if (waits == 4) { // and starts anew: its area is empty
            scriptedUi.trayTip.reset();
            scriptedUi.trayRestarts = 1;
        } else if (waits == 6) {
            scriptedUi.events = {closeRequest()};
        }
    };
    ASSERT_EQ(run(), 0);

    const std::string add = "addTrayIcon " + TIP;
    // Never two icons: a standing one is removed before it is added again.
    EXPECT_EQ(trayCalls(), (std::vector<std::string>{add, add, "removeTrayIcon", add, "removeTrayIcon"}));
    EXPECT_EQ(scriptedCalls("showTrayNote").size(), 0u);
}

// At logon Explorer may refuse or time out an add that it takes all the same.
// A failed add is tried again a bounded number of times, the icon that may be
// there removed before each try and at the end; the run goes on meanwhile.
TEST_F(Tray, AFailedAddIsTriedAgainAFewTimesAndWhatMayBeThereIsRemoved)
{
    struct Case {
        const char* name;
        int failures;
        bool takeEffect;
        int adds; // the first and every try again
    };
    const std::vector<Case> cases = {
        {"fails once, then holds", 1, false, 2},
        {"fails three times though the icon came", 3, true, 4},
        {"never holds", 1000, false, 8},
        {"never says yes though the icon is there", 1000, true, 8},
    };
    fs::create_directories(data);
    const std::string add = "addTrayIcon " + TIP;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScriptedUi();
        scriptedUi.profileFolder = dir.string() + "\\";
        scriptedUi.startupFolder = startupDir.string();
        scriptedUi.trayAddFailures = c.failures;
        scriptedUi.failedAddsTakeEffect = c.takeEffect;
        // Five idle minutes, then the end.
        scriptedUi.eventsAt = {{scriptedUi.clock + 5 * 60 * 1000, closeRequest()}};
        scriptedUi.dryWaitLimit = 5000;
        ASSERT_EQ(run(), 0);

        std::vector<std::string> expected = {add};
        for (int i = 1; i < c.adds; ++i)
            expected.insert(expected.end(), {"removeTrayIcon", add});
        expected.push_back("removeTrayIcon");
        EXPECT_EQ(trayCalls(), expected);
        EXPECT_FALSE(scriptedUi.trayTip) << "no icon left behind";
        // Waiting for the next try wakes the loop no more often than before.
        for (const std::string& wait : scriptedCalls("waitEvent"))
            ASSERT_EQ(wait, "waitEvent 100");
    }
}

// A busy Explorer may keep an add waiting for seconds: a try that falls due
// while Ctrl is held waits until Ctrl is up, and the ring comes meanwhile.
TEST_F(Tray, ATryAgainWaitsWhileCtrlIsHeld)
{
    fs::create_directories(data);
    scriptedUi.trayAddFailures = 1;
    const std::uint64_t start = scriptedUi.clock;
    const std::uint64_t ctrlUp = start + 8000;
    scriptedUi.input = {{start + 1500, ScriptedInputKind::CtrlDown, {}}, {ctrlUp, ScriptedInputKind::CtrlUp, {}}};
    scriptedUi.eventsAt = {{start + 20000, closeRequest()}};
    std::vector<std::uint64_t> addedAt;
    bool ringCame = false;
    scriptedUi.onCall = [&](const std::string& line) {
        if (line.rfind("addTrayIcon", 0) == 0)
            addedAt.push_back(scriptedUi.clock);
        ringCame = ringCame || revealedFlag == 1;
    };
    ASSERT_EQ(run(), 0);
    scriptedUi.onCall = nullptr;
    ASSERT_EQ(addedAt.size(), 2u);
    EXPECT_GE(addedAt[1], ctrlUp);
    EXPECT_TRUE(ringCame);
}

TEST_F(Tray, TheFirstStartsNoteWaitsForTheIconThatIsTriedAgain)
{
    scriptedUi.trayAddFailures = 2;
    scriptedUi.eventsAt = {{scriptedUi.clock + 60 * 1000, closeRequest()}};
    ASSERT_EQ(run(), 0);
    const std::string add = "addTrayIcon " + TIP;
    EXPECT_EQ(trayCalls(), (std::vector<std::string>{add, "removeTrayIcon", add, "removeTrayIcon", add, NOTE,
                                                     "removeTrayIcon"}));
}

TEST_F(Tray, TheSessionEndRemovesAnIconThatMayBeThereAndACalledOffEndTriesAnew)
{
    fs::create_directories(data);
    scriptedUi.trayAddFailures = 1000;
    scriptedUi.failedAddsTakeEffect = true;
    scriptedUi.dryWaitLimit = 5000;
    const std::uint64_t start = scriptedUi.clock;
    std::vector<std::string> atEnd;
    bool ended = false;
    scriptedUi.onCall = [&](const std::string& line) {
        if (line != "waitEvent 100" || ended || scriptedUi.clock < start + 3000)
            return;
        ended = true;
        endScriptedSession(true); // after the first try again
        atEnd = trayCalls();
        scriptedUi.trayAddFailures = 1;
        endScriptedSession(false);
        scriptedUi.eventsAt = {{scriptedUi.clock + 60 * 1000, closeRequest()}};
    };
    ASSERT_EQ(run(), 0);
    const std::string add = "addTrayIcon " + TIP;
    EXPECT_EQ(atEnd, (std::vector<std::string>{add, "removeTrayIcon", add, "removeTrayIcon"}));
    EXPECT_EQ(trayCalls(), (std::vector<std::string>{add, "removeTrayIcon", add, "removeTrayIcon", add,
                                                     "removeTrayIcon", add, "removeTrayIcon"}));
    EXPECT_FALSE(scriptedUi.trayTip);
}

// ---------------------------------------------------------------- the menu ---

TEST_F(Tray, TheMenuHasItsEntriesInOrder)
{
    buildTrayMenu();
    const std::vector<ScriptedMenuEntry>& entries = scriptedUi.menus[TRAY_MENU];
    const std::vector<std::pair<int, std::string>> expected = {
        {100, "Mit Windows starten"}, {101, "Datenordner \xF6" "ffnen"}, {4, "Info"}, {-1, ""}, {3, "Beenden"}};
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].id, expected[i].first) << i;
        EXPECT_EQ(entries[i].text, expected[i].second) << i;
    }
}

TEST_F(Tray, AClickOnTheIconOpensTheMenuAtItsPointCheckedByTheShortcutOnDisk)
{
    struct Case {
        const char* name;
        std::optional<std::string> link;
        int checked;
    };
    const std::vector<Case> cases = {
        {"no shortcut", std::nullopt, 0},
        {"a shortcut to this program", OUR_LINK, 1},
        {"the same path in other letters", "scripted link\nc:\\TOOLS\\Velquor\\VELQUOR.EXE\nC:\\", 1},
        {"a shortcut to another copy", OTHER_LINK, 0},
        {"a file that is no shortcut", "MZ\x90", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(link());
        if (c.link)
            fixture::writeBytes(link(), *c.link);
        resetScriptedUi();
        scriptedUi.profileFolder = dir.string() + "\\";
        scriptedUi.startupFolder = startupDir.string();
        scriptedUi.foregroundWindow = 0x5150;
        openAnchor(); // the window that owns the menu
        buildTrayMenu();
        scriptedUi.log.clear();
        scriptedUi.events = {trayClick(1010, 745)};
        mainLoopPass();

        EXPECT_EQ(scriptedUi.log,
                  (std::vector<std::string>{"waitEvent 100", "checkMenuEntry 1 100 " + std::to_string(c.checked),
                                            "foregroundHandle", "setForegroundWindow 1", "showPopupMenu 1 1 1010 745",
                                            "ctrlKeyDown 0"}));
        EXPECT_EQ(scriptedUi.menus[TRAY_MENU][0].checked, c.checked == 1);
        // Nothing chosen: the keyboard goes back in the next pass.
        scriptedUi.log.clear();
        mainLoopPass();
        EXPECT_EQ(scriptedUi.log[1], "restoreForeground 20816");
        menuForeground.reset();
    }
}

TEST_F(Tray, EachEntryRunsItsCommandAndThenTheKeyboardGoesBack)
{
    fs::create_directories(data);
    allocateSlotTable();
    for (int i = 0; i <= settings.programs; ++i)
        clearSlot(i);
    scriptedUi.foregroundWindow = 0x77;
    openAnchor(); // the window that owns the menu
    buildTrayMenu();

    // Info: the slot menu's box.
    scriptedUi.events = {trayClick(5, 5), menuEvent(4)};
    mainLoopPass();
    scriptedUi.log.clear();
    EXPECT_TRUE(mainLoopPass());
    EXPECT_EQ(scriptedCalls("messageBox"), (std::vector<std::string>{"messageBox ZV Velquor|" + infoText() + "|ok"}));
    EXPECT_GT(indexOf("restoreForeground 119"), indexOf("messageBox ZV Velquor|" + infoText() + "|ok"));

    // Datenordner öffnen: through the shell, with single backslashes.
    scriptedUi.events = {trayClick(5, 5), menuEvent(101)};
    mainLoopPass();
    scriptedUi.log.clear();
    EXPECT_TRUE(mainLoopPass());
    EXPECT_EQ(scriptedCalls("shellExecute"), (std::vector<std::string>{"shellExecute " + dir.string() + "\\velquor_ZV||"}));

    // Mit Windows starten: the shortcut.
    scriptedUi.events = {trayClick(5, 5), menuEvent(100)};
    mainLoopPass();
    EXPECT_TRUE(mainLoopPass());
    EXPECT_EQ(linkBytes(), OUR_LINK);

    // Beenden: the quit flag, set from the command's result as for the slot menu's entry.
    quitFlag = 0;
    scriptedUi.events = {trayClick(5, 5), menuEvent(3)};
    mainLoopPass();
    EXPECT_FALSE(mainLoopPass());
    EXPECT_EQ(quitFlag, 1);
    quitFlag = 0;
}

// Enter on the focused icon can bring two selections (NIN_KEYSELECT twice,
// or with NIN_SELECT), the second while the menu is open or already waiting.
TEST_F(Tray, TwoSelectionsOfOneKeyPressOpenOneMenu)
{
    fs::create_directories(data);
    scriptedUi.foregroundWindow = 0x77;
    openAnchor();
    buildTrayMenu();
    struct Case {
        const char* name;
        std::vector<UiEvent> events;
        std::size_t menus;
        std::size_t folderOpened;
    };
    const std::vector<Case> cases = {
        {"closed without a choice", {trayClick(1900, 1060), trayClick(1900, 1060)}, 1, 0},
        {"a choice in it", {trayClick(1900, 1060), trayClick(1900, 1060), menuEvent(101)}, 1, 1},
        {"a later press opens it again", {trayClick(1900, 1060), trayClick(1900, 1060), menuEvent(101),
                                          trayClick(1900, 1060)}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptedUi.log.clear();
        scriptedUi.events = {c.events.begin(), c.events.end()};
        while (!scriptedUi.events.empty())
            ASSERT_TRUE(mainLoopPass());
        mainLoopPass(); // the keyboard goes back after the last menu
        EXPECT_EQ(scriptedCalls("showPopupMenu").size(), c.menus);
        EXPECT_EQ(scriptedCalls("shellExecute").size(), c.folderOpened);
        menuForeground.reset();
    }
}

TEST_F(Tray, EscOnTheMenuGivesTheKeyboardBackAndTheFocusToTheIcon)
{
    fs::create_directories(data);
    openAnchor();
    buildTrayMenu();
    struct Case {
        const char* name;
        bool escaped;
        std::vector<UiEvent> after;
        std::vector<std::string> calls; // from the menu on, until the next pass has run
    };
    const std::vector<Case> cases = {
        {"Esc", true, {}, {"showPopupMenu 1 1 5 5", "restoreForeground 119", "focusTrayIcon"}},
        {"closed by a click elsewhere", false, {}, {"showPopupMenu 1 1 5 5", "restoreForeground 119"}},
        {"a choice", false, {menuEvent(101)}, {"showPopupMenu 1 1 5 5", "restoreForeground 119"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptedUi.foregroundWindow = 0x77;
        scriptedUi.menuEscapes = {c.escaped};
        scriptedUi.events = {trayClick(5, 5)};
        scriptedUi.events.insert(scriptedUi.events.end(), c.after.begin(), c.after.end());
        scriptedUi.log.clear();
        mainLoopPass();
        mainLoopPass();
        std::vector<std::string> calls;
        for (const std::string& line : scriptedUi.log)
            if (line.rfind("showPopupMenu", 0) == 0 || line.rfind("restoreForeground", 0) == 0 ||
                line == "focusTrayIcon")
                calls.push_back(line);
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(menuForeground);
    }
}

TEST_F(Tray, QuittingFromTheIconsMenuSavesTheSettingsAndEndsWithZero)
{
    scriptedUi.events = {menuEvent(2), trayClick(900, 700), menuEvent(3)};
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(fixture::readBytes(data / "data.ini"),
              std::string("[General]\r\nprograms = 6\r\nradius = 110\r\nskin = skin1\r\n"));
    EXPECT_EQ(scriptedUi.log.back(), "endProcess 0");
}

// ----------------------------------------------------- start with Windows ---

TEST_F(Tray, TurningOnWritesAShortcutToThisProgramAndTurningOffRemovesIt)
{
    EXPECT_EQ(startupLinkState().link, StartupLink::Off);
    toggleStartWithWindows();
    EXPECT_EQ(linkBytes(), OUR_LINK);
    EXPECT_EQ(startupLinkState().link, StartupLink::On);
    EXPECT_EQ(scriptedCalls("shellLinkBytes"),
              (std::vector<std::string>{"shellLinkBytes " + PROGRAM + "|C:\\Tools\\velquor"}));
    EXPECT_TRUE(scriptedCalls("messageBox").empty());
    EXPECT_EQ(startupNames(), (std::vector<std::string>{"ZV Velquor.lnk"}));

    toggleStartWithWindows();
    EXPECT_FALSE(fs::exists(link()));
    EXPECT_EQ(startupLinkState().link, StartupLink::Off);
    EXPECT_TRUE(startupNames().empty());
}

TEST_F(Tray, AProgramInADrivesRootStartsInTheRoot)
{
    scriptedUi.programFile = "E:\\velquor.exe";
    toggleStartWithWindows();
    EXPECT_EQ(linkBytes(), std::string("scripted link\nE:\\velquor.exe\nE:\\"));
}

TEST_F(Tray, AShortcutToAnotherCopyIsReplacedOnlyAfterYes)
{
    fixture::writeBytes(link(), OTHER_LINK);
    EXPECT_EQ(startupLinkState().link, StartupLink::Other);
    EXPECT_EQ(startupLinkState().target, "D:\\Old\\velquor.exe");

    scriptedUi.boxAnswers = {BoxAnswer::No};
    toggleStartWithWindows();
    EXPECT_EQ(scriptedCalls("messageBox"), (std::vector<std::string>{OTHER_QUESTION}));
    EXPECT_EQ(linkBytes(), OTHER_LINK);
    EXPECT_TRUE(scriptedCalls("shellLinkBytes").empty());

    scriptedUi.log.clear();
    scriptedUi.boxAnswers = {BoxAnswer::Yes};
    toggleStartWithWindows();
    EXPECT_EQ(scriptedCalls("messageBox"), (std::vector<std::string>{OTHER_QUESTION}));
    EXPECT_EQ(linkBytes(), OUR_LINK);
    EXPECT_EQ(startupNames(), (std::vector<std::string>{"ZV Velquor.lnk"}));
}

TEST_F(Tray, AShortcutFarLargerThanAnyLinkIsNotParsed)
{
    std::string huge = OUR_LINK + "\n";
    huge.resize(1024 * 1024 + 1, 'x');
    fixture::writeBytes(link(), huge);
    EXPECT_EQ(startupLinkState().link, StartupLink::Other);
    huge.resize(1024 * 1024);
    fixture::writeBytes(link(), huge);
    EXPECT_EQ(startupLinkState().link, StartupLink::On);
}

TEST_F(Tray, AnUnreadableShortcutCountsAsAnotherCopysWithAnUnknownTarget)
{
    fixture::writeBytes(link(), "not a link at all");
    const StartupLinkState state = startupLinkState();
    EXPECT_EQ(state.link, StartupLink::Other);
    EXPECT_EQ(state.target, "");
    scriptedUi.boxAnswers = {BoxAnswer::No};
    toggleStartWithWindows();
    EXPECT_EQ(scriptedCalls("messageBox"),
              (std::vector<std::string>{"messageBox Frage|Mit Windows startet bisher eine andere Kopie von ZV Velquor:\r"
                                        "(unbekanntes Ziel)\rSoll stattdessen diese Kopie mit Windows starten?\r" +
                                        PROGRAM + "|yesno"}));
    EXPECT_EQ(linkBytes(), std::string("not a link at all"));
}

TEST_F(Tray, WithoutAStartupFolderOrAProgramPathOrALinkNothingIsWritten)
{
    scriptedUi.startupFolder.clear();
    EXPECT_EQ(startupLinkState().link, StartupLink::Off);
    toggleStartWithWindows();
    scriptedUi.startupFolder = startupDir.string();
    scriptedUi.programFile.clear();
    toggleStartWithWindows();
    scriptedUi.programFile = PROGRAM;
    scriptedUi.shellLinksWork = false;
    toggleStartWithWindows();
    EXPECT_TRUE(startupNames().empty());
    EXPECT_TRUE(scriptedCalls("messageBox").empty());
}

// Every write step failing in turn, from each state a turn starts in: the
// Startup folder holds the state before, or (past the last step) the state
// after, and no temporary.
TEST_F(Tray, AFailureAtAnyStepLeavesTheOldStateOrTheNewOne)
{
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    const std::vector<Case> cases = {
        {"turning on", std::nullopt, OUR_LINK},
        {"replacing another copy's", OTHER_LINK, OUR_LINK},
        {"turning off", OUR_LINK, std::nullopt},
    };
    for (const Case& c : cases) {
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(failAt));
            fs::remove(link());
            if (c.before)
                fixture::writeBytes(link(), *c.before);
            scriptedUi.boxAnswers = {BoxAnswer::Yes};
            int steps = 0;
            failFileStep = [&steps, failAt](FileStep, const std::string&) { return ++steps == failAt; };
            toggleStartWithWindows();
            failFileStep = nullptr;
            const bool reachedEveryStep = steps < failAt;
            EXPECT_EQ(linkBytes(), reachedEveryStep ? c.after : c.before);
            for (const std::string& name : startupNames())
                EXPECT_EQ(name, "ZV Velquor.lnk");
            if (reachedEveryStep) {
                // Four steps to write (create, write, flush, replace), one to delete.
                EXPECT_EQ(failAt, c.after ? 5 : 2);
                break;
            }
        }
    }
}

// The process ends before each step: the Startup folder holds the old
// shortcut or the new one, and the next start removes a temporary left over.
TEST_F(Tray, AProcessEndedBeforeAnyStepLeavesAWholeShortcutAndTheNextStartTidiesUp)
{
    for (const std::optional<std::string>& before : {std::optional<std::string>(), std::optional(OTHER_LINK)}) {
        for (int killAt = 1; killAt <= 4; ++killAt) {
            SCOPED_TRACE(std::string(before ? "replacing" : "turning on") + ", ended before step " +
                         std::to_string(killAt));
            fs::remove_all(startupDir);
            fs::create_directories(startupDir);
            if (before)
                fixture::writeBytes(link(), *before);
            scriptedUi.boxAnswers = {BoxAnswer::Yes};
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int steps = 0;
                failFileStep = [&steps, killAt](FileStep, const std::string&) {
                    if (++steps == killAt)
                        _exit(0);
                    return false;
                };
                toggleStartWithWindows();
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_EQ(linkBytes(), before);

            removeStartupTemporaries();
            EXPECT_EQ(startupNames(), before ? std::vector<std::string>{"ZV Velquor.lnk"} : std::vector<std::string>{});
        }
    }
}

TEST_F(Tray, TheStartRemovesOnlyOurTemporariesFromTheStartupFolder)
{
    for (const char* name : {"~vq4711-1.tmp", "~vq99-12.tmp"})
        fixture::writeBytes(startupDir / name, "half a link");
    for (const char* name : {"Other program.lnk", "vq.tmp", "desktop.ini"})
        fixture::writeBytes(startupDir / name, "theirs");
    scriptedUi.events = {closeRequest()};
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(startupNames(), (std::vector<std::string>{"Other program.lnk", "desktop.ini", "vq.tmp"}));
}

} // namespace
