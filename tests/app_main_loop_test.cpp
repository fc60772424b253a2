#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "ctrl_hold.h"
#include "commands/launch.h"
#include "commands/slot_menu.h"
#include "platform/scripted_ui.h"
#include "ring/ring_reveal.h"
#include "ring/ring_window.h"
#include "store/picture_handles.h"
#include "store/settings.h"
#include "store/slot_table.h"
#include "ui_events.h"

namespace {

const std::string REVEAL = "moveWindow 0 368 268 264 264"; // pointer (500, 400), default ring
const std::string HIDE = "moveWindow 0 0 -264 264 264";
const std::string PROGRAM_MISSING =
    "messageBox Error|Das Programm existiert nicht oder befindet\r"
    "sich auf einem nicht angeschlossenen Medium!|ok";

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetScriptedUi();
        releaseAllPictures();
        settings = Settings{};
        slotTable.assign(6, SlotRecord{"leer", "", EMPTY_MARKER, 0});
        putPicture(EMPTY_LAYER, makePicture(64, 64, true));
        selectedSlot = 0;
        revealedFlag = 0;
        quitFlag = 0;
        resetCtrlHold();
        openAnchor();
        const ScreenPoint hidden = hiddenPosition();
        openRing(hidden.x, hidden.y);
        buildSlotMenu();
        scriptedUi.cursor = {500, 400};
        scriptedUi.log.clear();
    }
    void TearDown() override { releaseAllPictures(); }
};

// Input over time as the user makes it, from T0 on; the loop's passes run
// from a moment just before, with every key up.
constexpr std::uint64_t T0 = 5000;

ScriptedInput at(int ms, ScriptedInputKind kind, ScreenPoint pointer = {})
{
    return {T0 + static_cast<std::uint64_t>(ms), kind, pointer};
}

// Runs passes until T0 + until and writes down each change of the ring's
// place: "+250" it came at 250 ms, "-500" it went at 500 ms. Each change is
// checked against the window itself: at the pointer or out of sight.
std::string ringOverTime(int firstPass, int until)
{
    std::string changes;
    int shown = revealedFlag;
    scriptedUi.clock = T0 + firstPass;
    while (scriptedUi.clock < T0 + static_cast<std::uint64_t>(until)) {
        EXPECT_TRUE(mainLoopPass());
        const int top = scriptedUi.windows.at(RING_WINDOW).rect.top;
        EXPECT_EQ(top, revealedFlag == 1 ? 268 : -264) << "at " << scriptedUi.clock - T0;
        if (revealedFlag != shown) {
            shown = revealedFlag;
            changes += (changes.empty() ? "" : " ") + std::string(shown ? "+" : "-") +
                       std::to_string(scriptedUi.clock - T0);
        }
    }
    return changes;
}

TEST_F(MainLoop, TheRingComesForCtrlHeldAloneAndForNothingElse)
{
    using K = ScriptedInputKind;
    // The ring's middle and the first slot's middle, with the pointer at (500, 400).
    const ScreenPoint middle{500, 400};
    const ScreenPoint slot0{368 + slotPosition(0).x + 32, 268 + slotPosition(0).y + 32};
    const ScreenPoint beside{900, 900};
    struct {
        const char* what;
        std::vector<ScriptedInput> input;
        std::string ring;
        int firstPass = -40; // the passes run at -40, 60, 160 ... while idle
        int late = 0;        // the pass after the one that saw Ctrl up comes this much later
    } const cases[] = {
        {"Ctrl alone comes at the hold time and goes at the release",
         {at(0, K::CtrlDown), at(1000, K::CtrlUp)}, "+250 -1000"},
        {"Ctrl+letter at 0 ms", {at(0, K::CtrlDown), at(0, K::KeyDown), at(90, K::KeyUp), at(400, K::CtrlUp)}, ""},
        {"Ctrl+letter at 80 ms", {at(0, K::CtrlDown), at(80, K::KeyDown), at(150, K::KeyUp), at(600, K::CtrlUp)}, ""},
        {"Ctrl+letter at 199 ms",
         {at(0, K::CtrlDown), at(199, K::KeyDown), at(260, K::KeyUp), at(600, K::CtrlUp)}, ""},
        {"AltGr (left Ctrl, right Alt) with a letter, held 150 ms",
         {at(0, K::CtrlDown), at(0, K::KeyDown), at(40, K::KeyDown), at(100, K::KeyUp), at(150, K::KeyUp),
          at(150, K::CtrlUp)}, ""},
        {"AltGr with a letter, held 1 s",
         {at(0, K::CtrlDown), at(0, K::KeyDown), at(300, K::KeyDown), at(360, K::KeyUp), at(1000, K::KeyUp),
          at(1000, K::CtrlUp)}, ""},
        {"Shift held before Ctrl",
         {at(-500, K::KeyDown), at(0, K::CtrlDown), at(1000, K::CtrlUp), at(1100, K::KeyUp)}, ""},
        {"a key while it shows puts it away until Ctrl is up",
         {at(0, K::CtrlDown), at(500, K::KeyDown), at(550, K::KeyUp), at(1000, K::CtrlUp)}, "+250 -500"},
        {"a click beside the slots", {at(0, K::CtrlDown), at(500, K::ButtonDown, beside), at(520, K::ButtonUp),
                                      at(1000, K::CtrlUp)}, "+250 -500"},
        {"a click through the ring's middle", {at(0, K::CtrlDown), at(500, K::ButtonDown, middle),
                                               at(520, K::ButtonUp), at(1000, K::CtrlUp)}, "+250 -500"},
        {"a click before the ring came", {at(0, K::CtrlDown), at(120, K::ButtonDown, slot0), at(140, K::ButtonUp),
                                          at(1000, K::CtrlUp)}, ""},
        {"a wheel turn", {at(0, K::CtrlDown), at(500, K::Wheel), at(1000, K::CtrlUp)}, "+250 -500"},
        {"after a use, a new press brings it again",
         {at(0, K::CtrlDown), at(500, K::Wheel), at(700, K::CtrlUp), at(800, K::CtrlDown), at(1500, K::CtrlUp)},
         "+250 -500 +1000 -1500"}, // seen at once: 300 ms after the pass before it
        {"a drag begun before Ctrl and dropped after it came",
         {at(-300, K::ButtonDown, beside), at(0, K::CtrlDown), at(600, K::ButtonUp), at(1000, K::CtrlUp)},
         "+250 -1000"},
        {"a click on a slot", {at(0, K::CtrlDown), at(500, K::ButtonDown, slot0), at(520, K::ButtonUp),
                               at(1000, K::CtrlUp)}, "+250 -1000"},
        {"a tap shorter than the hold time", {at(0, K::CtrlDown), at(200, K::CtrlUp)}, ""},
        // The pointer moved after the press: the session's last input is
        // later than the press, and the ring comes 300 ms after the last
        // pass that saw Ctrl up at the latest.
        {"the pointer moved before the press was seen",
         {at(0, K::CtrlDown), at(90, K::Move), at(1000, K::CtrlUp)}, "+295 -1000", -5},
        {"a pass that comes late still counts from the press",
         {at(0, K::CtrlDown), at(1000, K::CtrlUp)}, "+250 -1000", -5, 30},
        {"Ctrl held at start comes the hold time after the first pass saw it",
         {at(-1000, K::CtrlDown), at(1000, K::CtrlUp)}, "+310 -1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool heldAtStart = c.input.front().at < T0 && c.input.front().kind == K::CtrlDown;
        resetCtrlHold();
        hideRing();
        scriptedUi.input = c.input;
        scriptedUi.watching = false;
        scriptedUi.log.clear();
        if (!heldAtStart) {
            // A pass that sees Ctrl up before the input begins.
            scriptedUi.clock = T0 + c.firstPass - POLL_INTERVAL;
            EXPECT_TRUE(mainLoopPass());
        }
        EXPECT_EQ(ringOverTime(c.firstPass + c.late, 1600), c.ring);
        EXPECT_FALSE(scriptedUi.watching) << "nothing is watched once Ctrl is up";
    }
}

TEST_F(MainLoop, PointerMovesWhileHeldDoNotMoveTheRing)
{
    holdCtrlUntilDecided();
    scriptedUi.cursor = {10, 20};
    mainLoopPass();
    mainLoopPass();
    EXPECT_EQ(scriptedCalls("moveWindow"), (std::vector<std::string>{REVEAL}));
}

TEST_F(MainLoop, RevealUsesTheCurrentRadius)
{
    settings.radius = 110;
    ringCentre = {142, 142};
    scriptedUi.cursor = {500, 400};
    revealRing();
    hideRing();
    EXPECT_EQ(scriptedCalls("moveWindow"),
              (std::vector<std::string>{"moveWindow 0 358 258 284 284", "moveWindow 0 0 -284 284 284"}));
}

TEST_F(MainLoop, CloseRequestEndsTheLoopAfterPolling)
{
    holdCtrlUntilDecided();
    scriptedUi.log.clear();
    scriptedUi.events = {UiEvent{}, closeRequest(), UiEvent{}};
    scriptedUi.ctrlStates = {1, 0};
    mainLoop();
    EXPECT_EQ(scriptedCalls("waitEvent").size(), 2u);
    EXPECT_EQ(scriptedUi.events.size(), 1u);
    // The closing pass still polled Ctrl, found it up and put the ring away.
    EXPECT_EQ(scriptedCalls("moveWindow"), (std::vector<std::string>{HIDE}));
    EXPECT_TRUE(scriptedUi.windows.count(RING_WINDOW)); // a close request closes no window
}

TEST_F(MainLoop, QuitCommandStillPollsThenEnds)
{
    holdCtrlUntilDecided();
    scriptedUi.log.clear();
    scriptedUi.events = {menuEvent(3), UiEvent{}};
    scriptedUi.ctrlAfter = 0;
    EXPECT_FALSE(mainLoopPass());
    EXPECT_EQ(quitFlag, 1);
    EXPECT_EQ(revealedFlag, 0);
    EXPECT_EQ(scriptedCalls("moveWindow"), (std::vector<std::string>{HIDE}));

    SetUp();
    scriptedUi.events = {UiEvent{}, menuEvent(3), UiEvent{}};
    mainLoop();
    EXPECT_EQ(scriptedCalls("waitEvent").size(), 2u);
}

TEST_F(MainLoop, ControlEventsSetTheSelectedSlotForEveryClickKind)
{
    struct {
        int control;
        ClickKind click;
        int selected;
        std::vector<std::string> boxes;
        std::size_t menus;
    } const cases[] = {
        {3, ClickKind::LeftClick, 3, {PROGRAM_MISSING}, 0},
        {4, ClickKind::RightClick, 4, {}, 1},
        {5, ClickKind::LeftDoubleClick, 5, {}, 0},
        {0, ClickKind::RightDoubleClick, 0, {}, 0},
        {2, ClickKind::DragStart, 2, {}, 0},
        {6, ClickKind::LeftClick, -1, {}, 0},   // above programs: a chooser control
        {9, ClickKind::RightClick, -1, {}, 0},
        {-1, ClickKind::LeftClick, -1, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.control << " click " << static_cast<int>(c.click));
        scriptedUi.log.clear();
        selectedSlot = 77;
        scriptedUi.events = {controlEvent(c.control, c.click)};
        EXPECT_TRUE(mainLoopPass());
        EXPECT_EQ(selectedSlot, c.selected);
        EXPECT_EQ(scriptedCalls("messageBox"), c.boxes);
        EXPECT_EQ(scriptedCalls("showPopupMenu").size(), c.menus);
    }
}

TEST_F(MainLoop, RightClickMenuThenCtrlReleasedHidesInTheSamePass)
{
    revealedFlag = 1;
    scriptedUi.cursor = {300, 200};
    scriptedUi.events = {controlEvent(3, ClickKind::RightClick), menuEvent(4)};
    scriptedUi.ctrlStates = {0, 0};
    EXPECT_TRUE(mainLoopPass());
    const std::vector<std::string>& log = scriptedUi.log;
    const auto shown = std::find(log.begin(), log.end(), "showPopupMenu 0 0 299 199");
    const auto hidden = std::find(log.begin(), log.end(), HIDE);
    ASSERT_NE(shown, log.end());
    ASSERT_NE(hidden, log.end());
    EXPECT_LT(shown, hidden);
    EXPECT_EQ(revealedFlag, 0);

    // The chosen entry runs in the next pass, with the ring already hidden.
    scriptedUi.log.clear();
    EXPECT_TRUE(mainLoopPass());
    ASSERT_EQ(scriptedCalls("messageBox ZV Velquor").size(), 1u);
    EXPECT_TRUE(scriptedCalls("moveWindow").empty());
}

TEST_F(MainLoop, TheKeyboardGoesBackOnceTheSlotMenuAndItsCommandAreDone)
{
    const std::string back = "restoreForeground 77";
    const std::string info = "messageBox ZV Velquor";
    const std::string missing = "messageBox Error";
    const std::string menu = "showPopupMenu";
    const struct {
        const char* what;
        UiEvent next;
        std::vector<std::string> secondPass; // in this order, among the pass's calls
    } cases[] = {
        {"closed without a choice", UiEvent{}, {back}},
        {"a choice runs first", menuEvent(4), {info, back}},
        // The click took the foreground for what the slot starts: the window
        // had before the menu gets it back once nothing came of it.
        {"a click on a slot holds it for the start", controlEvent(0, ClickKind::LeftClick), {missing, back}},
        {"the menu opened again", controlEvent(2, ClickKind::RightClick), {back, "foregroundHandle", menu}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        menuForeground.reset();
        scriptedUi.foregroundWindow = 77; // the editor the user types in
        scriptedUi.events = {controlEvent(3, ClickKind::RightClick), c.next};
        scriptedUi.log.clear();
        EXPECT_TRUE(mainLoopPass());
        EXPECT_EQ(scriptedCalls("foregroundHandle").size(), 1u);
        EXPECT_EQ(scriptedCalls("setForegroundWindow 0").size(), 1u);
        EXPECT_TRUE(scriptedCalls("restoreForeground").empty());

        scriptedUi.log.clear();
        EXPECT_TRUE(mainLoopPass());
        std::vector<std::string> seen;
        for (const std::string& line : scriptedUi.log)
            for (const std::string& wanted : c.secondPass)
                if (line.rfind(wanted, 0) == 0)
                    seen.push_back(wanted);
        EXPECT_EQ(seen, c.secondPass);
    }
    // Once handed back, later passes leave the foreground alone.
    scriptedUi.log.clear();
    EXPECT_TRUE(mainLoopPass()); // the menu opened again above is closed: back once more
    EXPECT_EQ(scriptedCalls("restoreForeground"), std::vector<std::string>{back});
    scriptedUi.log.clear();
    EXPECT_TRUE(mainLoopPass());
    EXPECT_TRUE(scriptedCalls("restoreForeground").empty());
}

// After the slot menu the ring had the foreground (the menu needs its owner in
// front): a start from the next click holds it for the window the user had
// before the menu, which gets it back once nothing came of the click.
TEST_F(MainLoop, AClickAfterTheSlotMenuHoldsTheForegroundForTheWindowBeforeIt)
{
    menuForeground.reset();
    startForeground.reset();
    scriptedUi.foregroundWindow = 77; // the editor the user types in
    scriptedUi.events = {controlEvent(3, ClickKind::RightClick)};
    EXPECT_TRUE(mainLoopPass());
    scriptedUi.foregroundWindow = 5; // the ring, in front for the menu
    scriptedUi.events = {controlEvent(0, ClickKind::LeftClick)};
    scriptedUi.log.clear();
    EXPECT_TRUE(mainLoopPass());
    EXPECT_EQ(scriptedCalls("takeForeground").size(), 1u);
    EXPECT_EQ(scriptedCalls("returnKeyboardAtKey"),
              (std::vector<std::string>{"returnKeyboardAtKey 77", "returnKeyboardAtKey 0"}));
    EXPECT_EQ(scriptedCalls("restoreForeground"), std::vector<std::string>{"restoreForeground 77"});
    EXPECT_FALSE(startForeground.has_value());
}

TEST_F(MainLoop, EachRevealPutsTheRingOnTopBeforeItMoves)
{
    holdCtrlUntilDecided();
    releaseCtrl();
    holdCtrlUntilDecided();
    std::vector<std::string> calls;
    for (const std::string& line : scriptedUi.log)
        if (line.rfind("raiseWindow", 0) == 0 || line.rfind("moveWindow", 0) == 0)
            calls.push_back(line);
    EXPECT_EQ(calls, (std::vector<std::string>{"raiseWindow 0", REVEAL, HIDE, "raiseWindow 0", REVEAL}));
}

TEST_F(MainLoop, MenuEventsRunTheirCommand)
{
    // Adding a slot writes the settings: a profile with a data folder.
    char profile[] = "/tmp/velquor-test-XXXXXX";
    ASSERT_NE(mkdtemp(profile), nullptr);
    std::filesystem::create_directories(std::filesystem::path(profile) / "velquor_ZV");
    scriptedUi.profileFolder = std::string(profile) + "\\";
    scriptedUi.events = {menuEvent(99), menuEvent(2)};
    EXPECT_TRUE(mainLoopPass());
    // An unknown command shows nothing and changes nothing.
    EXPECT_EQ(settings.programs, 5);
    for (const std::string& line : scriptedUi.log)
        EXPECT_TRUE(line.rfind("waitEvent", 0) == 0 || line.rfind("ctrlKeyDown", 0) == 0) << line;
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(profile) / "velquor_ZV"));
    EXPECT_TRUE(mainLoopPass());
    EXPECT_EQ(settings.programs, 6);
    EXPECT_EQ(scriptedCalls("createPictureControl").size(), 7u);
    std::filesystem::remove_all(profile);
}

// Monitors as the desktop arranges them: the primary one at the origin and a
// second one beside it.
struct Layout {
    const char* name;
    ScreenRect virtualScreen;
    ScreenPoint hidden; // top-left corner of the waiting default ring
};
const Layout LAYOUTS[] = {
    {"one monitor", {0, 0, 1920, 1080}, {0, -264}},
    {"second above", {0, -1080, 1920, 2160}, {0, -1344}},
    {"second left", {-1920, 0, 3840, 1080}, {-1920, -264}},
    {"second right", {0, 0, 3840, 1080}, {0, -264}},
    {"second below", {0, 0, 1920, 2160}, {0, -264}},
    {"second above and left", {-1280, -1024, 3200, 2104}, {-1280, -1288}},
    {"taller second left, lower", {-1080, -420, 3000, 1920}, {-1080, -684}},
};

std::string moveTo(ScreenPoint corner, int side = 264)
{
    return "moveWindow 0 " + std::to_string(corner.x) + " " + std::to_string(corner.y) + " " +
           std::to_string(side) + " " + std::to_string(side);
}

TEST_F(MainLoop, TheRingWaitsAboveTheWholeVirtualScreen)
{
    for (const Layout& layout : LAYOUTS) {
        SCOPED_TRACE(layout.name);
        scriptedUi.log.clear();
        scriptedUi.virtualScreen = layout.virtualScreen;
        revealedFlag = 1;
        scriptedUi.ctrlStates = {0};
        EXPECT_TRUE(mainLoopPass());
        EXPECT_EQ(scriptedCalls("moveWindow"), (std::vector<std::string>{moveTo(layout.hidden)}));
        // No row of the window the program placed reaches down onto any monitor.
        const ScreenRect placed = scriptedUi.windows.at(RING_WINDOW).rect;
        EXPECT_EQ(placed.top + placed.height, layout.virtualScreen.top);
    }
}

TEST_F(MainLoop, NewMonitorsMoveAWaitingRingAtOnceAndAShownOneWhenCtrlIsReleased)
{
    for (const Layout& layout : LAYOUTS) {
        SCOPED_TRACE(layout.name);
        scriptedUi.virtualScreen = {0, 0, 1024, 768};
        hideRing();
        revealedFlag = 0;
        scriptedUi.log.clear();

        // While hidden: the same pass moves it, without Ctrl.
        scriptedUi.virtualScreen = layout.virtualScreen;
        scriptedUi.displayChanges = 1;
        EXPECT_TRUE(mainLoopPass());
        EXPECT_EQ(scriptedCalls("moveWindow"), (std::vector<std::string>{moveTo(layout.hidden)}));
        EXPECT_EQ(revealedFlag, 0);
        EXPECT_TRUE(mainLoopPass()); // reported once: no further move
        EXPECT_EQ(scriptedCalls("moveWindow").size(), 1u);

        // While shown: the ring stays at the pointer until Ctrl goes up.
        scriptedUi.virtualScreen = {0, 0, 1024, 768};
        holdCtrlUntilDecided();
        scriptedUi.log.clear();
        scriptedUi.virtualScreen = layout.virtualScreen;
        scriptedUi.displayChanges = 1;
        scriptedUi.ctrlStates = {1, 0};
        EXPECT_TRUE(mainLoopPass());
        EXPECT_TRUE(scriptedCalls("moveWindow").empty());
        EXPECT_TRUE(mainLoopPass());
        EXPECT_EQ(scriptedCalls("moveWindow"), (std::vector<std::string>{moveTo(layout.hidden)}));
        EXPECT_EQ(revealedFlag, 0);
    }
}

TEST_F(MainLoop, TheRingLiesWhollyOnThePointersMonitor)
{
    // Four monitors around the origin; the primary one at (0, 0).
    scriptedUi.monitors = {{0, 0, 1920, 1080}, {-1920, 0, 1920, 1080}, {0, -1080, 1920, 1080},
                           {-1920, -1080, 1920, 1080}};
    scriptedUi.virtualScreen = {-1920, -1080, 3840, 2160};
    struct {
        ScreenPoint pointer;
        ScreenPoint corner;
    } const cases[] = {
        {{500, 400}, {368, 268}},       // the middle: centred on the pointer
        {{5, 3}, {0, 0}},               // the primary's top-left corner, not the neighbours'
        {{1915, 1075}, {1656, 816}},    // its bottom-right corner
        {{-1500, 300}, {-1632, 168}},   // in the middle of the left one
        {{-1, 500}, {-264, 368}},       // the left one's right edge
        {{700, -1}, {568, -264}},       // the upper one's bottom edge
        {{-1, -1}, {-264, -264}},       // the corner where all four meet
        {{-1920, -1080}, {-1920, -1080}}, // the virtual screen's top-left pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointer.x << "," << c.pointer.y);
        releaseCtrl();
        scriptedUi.log.clear();
        scriptedUi.cursor = c.pointer;
        holdCtrlUntilDecided();
        EXPECT_EQ(scriptedCalls("moveWindow"), (std::vector<std::string>{moveTo(c.corner)}));
        EXPECT_EQ(scriptedCalls("monitorAt"),
                  (std::vector<std::string>{"monitorAt " + std::to_string(c.pointer.x) + " " +
                                            std::to_string(c.pointer.y)}));
    }
}

ForegroundFacts fullScreenGame()
{
    ForegroundFacts facts;
    facts.exists = true;
    facts.window = {0, 0, 1920, 1080};
    facts.monitor = {0, 0, 1920, 1080};
    return facts;
}

TEST_F(MainLoop, CtrlOverAFullScreenProgramShowsNothingForThatHold)
{
    ForegroundFacts maximised = fullScreenGame();
    maximised.zoomed = true;
    maximised.captioned = true;
    maximised.window = {-8, -8, 1936, 1096}; // the taskbar hides itself: it covers the monitor
    ForegroundFacts desktop = fullScreenGame();
    desktop.shell = true;
    ForegroundFacts otherMonitor = fullScreenGame(); // the pointer stays on the primary one
    otherMonitor.window = otherMonitor.monitor = {-1920, 0, 1920, 1080};
    struct {
        const char* name;
        ForegroundFacts facts;
        bool shown;
    } const cases[] = {
        {"full-screen program", fullScreenGame(), false},
        {"full-screen program on another monitor", otherMonitor, false},
        {"maximised window", maximised, true},
        {"the desktop", desktop, true},
        {"no foreground window", ForegroundFacts{}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        releaseCtrl();
        scriptedUi.log.clear();
        scriptedUi.foreground = c.facts;
        holdCtrlUntilDecided();
        EXPECT_EQ(revealedFlag, c.shown ? 1 : 0);
        EXPECT_EQ(ctrlHold, c.shown ? CtrlHold::Revealed : CtrlHold::OverFullScreen);

        // Looked at once per hold: neither a held ring nor a held-off one asks again,
        // even when the program in front has gone meanwhile.
        scriptedUi.foreground = ForegroundFacts{};
        EXPECT_TRUE(mainLoopPass());
        EXPECT_TRUE(mainLoopPass());
        EXPECT_EQ(scriptedCalls("foregroundFacts").size(), 1u);
        EXPECT_EQ(scriptedCalls("moveWindow"), c.shown ? std::vector<std::string>{REVEAL} : std::vector<std::string>{});

        // Released: the next hold is a new one.
        releaseCtrl();
        EXPECT_EQ(revealedFlag, 0);
        EXPECT_EQ(ctrlHold, CtrlHold::Up);
        scriptedUi.log.clear();
        holdCtrlUntilDecided();
        EXPECT_EQ(scriptedCalls("moveWindow"), (std::vector<std::string>{REVEAL}));
        releaseCtrl();
    }
}

TEST_F(MainLoop, IdlePassesNeitherLookAtTheForegroundNorTheScreen)
{
    scriptedUi.foreground = fullScreenGame();
    for (int pass = 0; pass < 5; ++pass)
        EXPECT_TRUE(mainLoopPass());
    // Only the waits and the key: the ring stays where it waits.
    for (const std::string& line : scriptedUi.log)
        EXPECT_TRUE(line == "waitEvent 100" || line.rfind("ctrlKeyDown", 0) == 0) << line;
    EXPECT_EQ(scriptedUi.windows.at(RING_WINDOW).rect.top, -264);
    EXPECT_TRUE(scriptedCalls("foregroundFacts").empty());
    EXPECT_TRUE(scriptedCalls("virtualScreen").empty());

    // A tap over the full-screen program shows nothing either, nor asks.
    scriptedUi.ctrlStates = {1, 0};
    EXPECT_TRUE(mainLoopPass());
    EXPECT_TRUE(mainLoopPass());
    EXPECT_TRUE(scriptedCalls("moveWindow").empty());
    EXPECT_TRUE(scriptedCalls("foregroundFacts").empty());
    EXPECT_EQ(ctrlHold, CtrlHold::Up);
}

} // namespace
