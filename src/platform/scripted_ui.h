// The scripted user interface for native tests: every call is written to a
// log, answers come from queues the test fills beforehand.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui.h"

struct ScriptedWindow {
    WindowKind kind = WindowKind::Anchor;
    ScreenRect rect;
    std::string title;
    int owner = NO_WINDOW;
    bool topmost = false;
    bool layered = false;
    std::uint32_t background = 0;
    std::uint32_t colourKey = 0;
};

struct ScriptedControl {
    int window = NO_WINDOW;
    std::string kind; // "picture", "listbox", "button"
    ScreenRect rect;
    std::string text;                    // button text
    std::optional<Picture> picture;      // copy of what was set
    std::string tooltip;
    std::vector<std::string> rows;       // list box rows
    int selection = -1;
};

struct ScriptedMenuEntry {
    int id = -1; // -1 for a separator
    std::string text;
    bool checked = false;
};

// Thrown by endProcess so that a test can see the process end.
struct ProcessEnded {
    int exitCode;
};
// Thrown when a wait without time-out finds the script empty, or when the
// script has run dry for too many waits in a row.
struct ScriptExhausted {};

// The user's input at a moment of the double's clock, as the system reports
// it: Ctrl (either key), any other key, a mouse button at a point, the wheel,
// and a move of the pointer, which only counts as the session's last input.
enum class ScriptedInputKind { CtrlDown, CtrlUp, KeyDown, KeyUp, ButtonDown, ButtonUp, Wheel, Move };
struct ScriptedInput {
    std::uint64_t at = 0;
    ScriptedInputKind kind = ScriptedInputKind::KeyDown;
    ScreenPoint pointer; // ButtonDown
};

struct ScriptedUi {
    std::deque<UiEvent> events;          // waitEvent answers, in order
    // waitEvent answers at a moment of the clock, in order of time: a wait
    // that would last past one ends at it.
    std::deque<std::pair<std::uint64_t, UiEvent>> eventsAt;
    // ctrlKeyDown answers (non-zero: down) while they last; then Ctrl as the
    // input below has it at the clock, or ctrlAfter when there is none.
    std::deque<int> ctrlStates;
    int ctrlAfter = 0;
    // What the user does over time, in order of time. It answers
    // ctrlKeyDown, lastInputTick and the input watch at the clock, and while
    // the watch runs, input ends a wait as raw input wakes the Win32 loop.
    std::vector<ScriptedInput> input;
    std::uint64_t lastInput = 0;         // lastInputTick when no input came yet
    bool watching = false;               // between startInputWatch and stopInputWatch
    std::uint64_t watchedUpTo = 0;       // input up to this moment has been taken
    // tickCount: advanced by each wait that times out, by its time-out, or
    // to the moment of the input or timed event that ended it.
    std::uint64_t clock = 1000;
    int menuShowDelay = 400;
    // Folder listings by folder path; a folder not here cannot be read. The
    // folder ring's wide paths and names are written here, in the log and in
    // tooltips as UTF-8; the double takes a code-page path as Windows-1252.
    std::map<std::string, std::vector<FolderEntry>> folders;
    std::set<std::string> unreadyFolders; // folderReadyForListing answers false
    // Shortcuts whose target lies on a local fixed drive by way of nothing
    // that leads elsewhere; every other link's does not.
    std::set<std::string> localShortcuts;
    // Entries whose own icon comes after the deadline of shellIconPictures.
    std::set<std::string> lateIcons;
    ScreenPoint cursor;
    std::deque<BoxAnswer> boxAnswers;    // messageBox answers; Ok or No once empty
    std::deque<std::string> fileChoices; // chooseProgramFile answers; "" once empty
    std::deque<std::optional<std::string>> folderChoices; // nullopt: cancelled
    std::string profileFolder;
    std::map<std::string, Picture> shellIcons; // shellIconPicture answers by path
    std::map<std::string, Picture> typeIcons;  // typeIconPicture answers by name
    // loadSystemPicture answers by path, for the BMP and icon files that the
    // system reads; any other path reads as unreadable.
    std::map<std::string, Picture> systemPictures;
    bool createProcessSucceeds = true;
    bool shellExecuteSucceeds = true;
    ForegroundHandle foregroundWindow = 0; // foregroundHandle answer
    bool takeForegroundWorks = true;       // takeForeground answer
    // startView answers from a moment of the clock on; before the first, a
    // start under way: velquor in front, nothing ended, nothing arrived.
    std::map<std::uint64_t, StartView> startViews;
    bool bringToFrontWorks = true;         // bringToFront answer
    int dryWaitLimit = 1000;
    // Monitors, the foreground program and other copies.
    ScreenRect virtualScreen{0, 0, 1920, 1080};
    // monitorAt answers: the first that holds the point, else the nearest.
    std::vector<ScreenRect> monitors{{0, 0, 1920, 1080}};
    int displayChanges = 0;              // displayChanged answers true this many times
    ForegroundFacts foreground;          // no foreground window unless set
    bool otherCopyRuns = false;
    // The notification area and start with Windows.
    bool trayAvailable = true;           // false: addTrayIcon answers NotThere
    // The next this many adds answer MaybeThere, and leave the icon there
    // when failedAddsTakeEffect; an add while the icon is there answers
    // MaybeThere and changes nothing, as the shell's does.
    int trayAddFailures = 0;
    bool failedAddsTakeEffect = false;
    // showPopupMenu answers: true for a menu closed with Esc; false once empty.
    std::deque<bool> menuEscapes;
    int trayRestarts = 0;                // trayRestarted answers true this many times
    std::optional<std::string> trayTip;  // the icon's tooltip while it is there
    std::string programFile = "C:\\Tools\\velquor\\velquor.exe";
    std::string startupFolder;           // empty: unknown
    bool shellLinksWork = true;          // shellLinkBytes answers nullopt when false

    std::vector<std::string> log;
    std::map<int, ScriptedWindow> windows;
    std::map<int, ScriptedControl> controls;
    std::map<int, std::vector<ScriptedMenuEntry>> menus;
    // Called after each logged call, with the log line.
    std::function<void(const std::string&)> onCall;

    int dryWaits = 0;
    void (*sessionEndHandler)(bool, bool) = nullptr; // as registered with onSessionEnd

    // Objects the system would have made and destroyed since the last reset:
    // a window or control opened again under a live number replaces the old
    // one, which counts as destroyed, as the Win32 layer destroys it.
    struct ObjectCounts {
        int windows = 0;
        int controls = 0;
        int pictures = 0; // the bitmaps that picture controls keep
        int menus = 0;
        bool operator==(const ObjectCounts&) const = default;
    };
    ObjectCounts created;
    ObjectCounts destroyed;
};

// What the double holds right now, as the system would count its objects:
// windows, controls, the bitmaps that controls keep of their pictures,
// controls with a tooltip, and popup menus.
struct ScriptedLiveCounts {
    int windows = 0;
    int controls = 0;
    int controlPictures = 0;
    int tooltips = 0;
    int menus = 0;
    bool operator==(const ScriptedLiveCounts&) const = default;
};

extern ScriptedUi scriptedUi;
// Calls the Win32 layer refuses: a window, control or menu number that names
// none that is live, a picture set on a control that shows none. Kept across
// resetScriptedUi; every native test must end without one
// (tests/scripted_ui_faults.cpp).
extern std::vector<std::string> scriptedUiFaults;
ScriptedLiveCounts scriptedLiveCounts();
void resetScriptedUi();
// The end-of-session notice as a window gets it; ending false is a session
// end that was called off, closeApp a request to close this program alone.
void endScriptedSession(bool ending, bool closeApp = false);
// UTF-16 as UTF-8; a lone surrogate as the three bytes of its value.
std::string scriptedUtf8(const std::u16string& text);
// Log lines that start with prefix, in order.
std::vector<std::string> scriptedCalls(const std::string& prefix);
