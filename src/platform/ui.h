// The user-interface seam: everything the launcher asks of the window system,
// the shell and the process. Windows, controls and menus are addressed by
// small numbers. Implemented for Win32 (the product) and by a scripted double
// for the native tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture.h"

// Window numbers.
constexpr int RING_WINDOW = 0;
constexpr int ANCHOR_WINDOW = 1;
constexpr int CHOOSER_WINDOW = 2;
constexpr int NO_WINDOW = -1;
// Menu numbers.
constexpr int SLOT_MENU = 0;
constexpr int TRAY_MENU = 1;

constexpr int WAIT_FOREVER = -1;

// The foreground window, whoever it belongs to; 0 when there is none.
using ForegroundHandle = std::uintptr_t;

enum class UiEventKind { Nothing, ControlEvent, MenuEvent, CloseRequest, DropEvent, SlotDragEvent, TrayIconEvent };
enum class ClickKind { LeftClick, RightClick, LeftDoubleClick, RightDoubleClick, DragStart };

struct UiEvent {
    UiEventKind kind = UiEventKind::Nothing;
    int control = 0;                       // ControlEvent
    ClickKind click = ClickKind::LeftClick; // ControlEvent
    int menuId = 0;                        // MenuEvent
    // Drag and drop. DropEvent: files let go over control `control`, in the
    // order the system lists them. SlotDragEvent: the left button went down on
    // picture control `control`, passed the drag distance and came up over
    // picture control `target` of the same window, or over none (-1).
    std::vector<std::string> paths;
    int target = -1;
    // TrayIconEvent: the notification-area icon was clicked with either
    // button or chosen with the keyboard; its menu belongs at (x, y) on the screen.
    int x = 0;
    int y = 0;
    // LeftClick on a slot or a folder-ring entry: the click made velquor the
    // foreground process (the button's release is input to velquor, which
    // may then take the foreground), and this is the window that had the
    // keyboard before; unset when the system refused.
    std::optional<ForegroundHandle> foregroundFrom;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Sets up what the later calls need (common controls, the window class,
// AlphaBlend) and releases it again; what only one command needs is loaded
// when that command first runs.
void initPlatform();
void releasePlatform();
[[noreturn]] void endProcess(int exitCode);
// Registers what runs with every end-of-session notice to any of the
// program's windows (each window gets one), before the system may end the
// process; the process may be gone right after. ending is false for a session
// end that was called off; closeApp is set when the system asks this program
// alone to close (the Restart Manager, for an installer or an update).
void onSessionEnd(void (*handler)(bool ending, bool closeApp));

// Returns one event per call: first the events held from earlier messages,
// in arrival order; otherwise it waits up to timeoutMs (WAIT_FOREVER: no
// limit) for one message of the thread, dispatches it and returns what it
// produced, or Nothing.
UiEvent waitEvent(int timeoutMs);

enum class WindowKind {
    Anchor, // top-level, never shown
    Ring,   // WS_POPUP, a tool window that is shown at once and never activated
    Dialog  // caption and fixed frame, no system menu, centred, button-face background
};
// Opens window `window` with the given inner size; x and y are ignored for a
// Dialog, which is centred on the screen. owner is a window number or NO_WINDOW.
void openWindow(int window, WindowKind kind, int x, int y, int width, int height,
                const std::string& title, int owner);
void closeWindow(int window);
void setWindowTopmost(int window);
void setWindowBackground(int window, std::uint32_t rgb);
// Adds WS_EX_LAYERED to the extended style and sets the colour key.
void makeWindowLayered(int window, std::uint32_t keyRgb);
// Moves and sizes without activating and without touching the z-order.
void moveWindow(int window, int x, int y, int width, int height);
ScreenRect windowRect(int window);  // outer rectangle on the screen
ScreenRect clientSize(int window);  // inner size (left and top 0)
void setForegroundWindow(int window);

// Controls share one number space across all windows.
void createPictureControl(int control, int window, int x, int y, int width, int height);
// The control takes the picture's size and keeps a premultiplied copy;
// nullptr draws nothing and keeps the size.
void setControlPicture(int control, const Picture* picture);
void setControlTooltip(int control, const std::string& text);
void setControlTooltip(int control, const std::u16string& text);
void createListBox(int control, int window, int x, int y, int width, int height);
void listBoxAppend(int control, const std::string& text);
int listBoxSelection(int control); // -1 when no row is selected
void createButton(int control, int window, int x, int y, int width, int height,
                  const std::string& text);
void destroyControl(int control);
void focusControl(int control);

void createPopupMenu(int menu);
void appendMenuEntry(int menu, int id, const std::string& text);
void appendMenuSeparator(int menu);
// Opens the menu with its top-left corner at (x, y), owned by `window`, and
// returns once it has closed; a choice is posted to the owner and arrives
// later as a MenuEvent. True when the user closed it with Esc.
bool showPopupMenu(int menu, int window, int x, int y);
void checkMenuEntry(int menu, int id, bool checked);

enum class BoxAnswer { Ok, Yes, No };
// Message box without icon, owned by the foreground window when it is one of
// the program's; the program's other visible enabled windows are disabled
// while it is open.
BoxAnswer messageBox(const std::string& title, const std::string& text, bool yesNo);
// File chooser for programs, opened in `folder` (empty: the Programs folder):
// the chosen path, or empty text when cancelled. Paths from the choosers are
// in the system's code page, by their short name where the code page cannot
// hold a letter; a path that has neither comes back with '?' in place of each
// such letter, which no file name contains.
std::string chooseProgramFile(const std::string& title, const std::string& folder);
// Folder chooser rooted at the desktop: false when cancelled; otherwise
// `path` holds the file-system path of the choice (empty for a virtual folder).
bool chooseFolder(const std::string& title, std::string& path);

// Whether either Ctrl key is down now.
bool ctrlKeyDown();
// When the session's last input came (a key, a button, the wheel or a
// move, to whichever program), on tickCount's clock; 0 when unknown.
std::uint64_t lastInputTick();
// What else the user does while a Ctrl key is down, watched from
// startInputWatch to stopInputWatch and at no other time.
enum class OtherInputKind { Key, Button, Wheel };
struct OtherInput {
    OtherInputKind kind = OtherInputKind::Key;
    ScreenPoint pointer; // Button: where the pointer was at the press
};
// Starts the watch; false when a key other than Ctrl is down already. Mouse
// buttons down already do not count, nor their release.
bool startInputWatch();
// Every key other than Ctrl pressed, every mouse button pressed and every
// wheel turn since the watch began or the previous call, in order. Input
// while the watch runs also ends a wait (waitEvent).
std::vector<OtherInput> takeOtherInput();
void stopInputWatch();
ScreenPoint cursorPos();
// Milliseconds since some fixed moment, never going back.
std::uint64_t tickCount();
// How long the pointer rests on a menu entry before its submenu opens, in
// milliseconds (the user's setting).
int submenuDelay();

// The user's profile folder as the shell reports it, empty when unknown.
std::string shellProfileFolder();
// The large shell icon of a path drawn on KEY_COLOUR, an RGB picture whose
// size follows the icon's hot spot; nullopt when there is no icon.
std::optional<Picture> shellIconPicture(const std::string& path);
// The same for every file of a name's type (documents), asked without
// reading the file or its folder.
std::optional<Picture> typeIconPicture(const std::string& name);

// Folder rings. A folder ring writes nothing, so it never needs the code
// page: names and paths are UTF-16 exactly as the file system holds them, and
// every call below that takes one uses the system's wide functions.
//
// A path in the system's code page (a slot's) in UTF-16.
std::u16string widePath(const std::string& path);
// One entry of a folder as Explorer lists it, with what the listing tells
// about where its contents are.
struct FolderEntry {
    std::u16string name;
    bool isFolder = false;
    bool hidden = false;       // the hidden or the system attribute
    bool remote = false;         // online-only or offline: reading it downloads or waits
    bool reparsePoint = false;   // a junction, link, cloud placeholder or the like
    bool linksElsewhere = false; // a junction or symbolic link: it may lead to another drive or a server
};
// False for paths on a server (\\server\...), on network drives and on
// drives that are not ready: listing them could stop the program for seconds.
bool folderReadyForListing(const std::u16string& folder);
// The entries of a folder ("folder\"), without "." and "..", at most limit
// of them; nullopt when it cannot be read.
std::optional<std::vector<FolderEntry>> listFolderEntries(const std::u16string& folder, std::size_t limit);
// Below, equal to or above zero as Explorer orders two names: numbers by
// their value, letters without regard to case.
int compareNamesLogically(const std::u16string& a, const std::u16string& b);
// The shell icons of entries by their paths, as shellIconPicture, asked off
// the calling thread: an icon that has not come within deadlineMs is late,
// and the caller goes on without it. No box of the system ("no disk") comes
// up while they are asked.
struct EntryIcon {
    bool inTime = false;
    std::optional<Picture> picture; // in time: the icon, or none when there is none
};
std::vector<EntryIcon> shellIconPictures(const std::vector<std::u16string>& paths, int deadlineMs);
// The icon of every file, or every folder, of a name's type, as
// typeIconPicture: nothing is read.
std::optional<Picture> typeIconPicture(const std::u16string& name, bool isFolder);
// Whether a shortcut (.lnk) leads to a local fixed drive, by way of no
// junction, link or online-only folder, so that its own icon can be read
// without waiting. The link is read, never resolved.
bool shortcutTargetIsLocal(const std::u16string& link);
// Whether an entry is there, and as what.
enum class EntryKind { Gone, File, Folder };
EntryKind entryKind(const std::u16string& path);
// BMP or icon files read by the system; nullopt for anything else.
std::optional<Picture> loadSystemPicture(const std::string& path);
// Starting programs. Only the foreground process may let another process
// take the foreground, and velquor's right to it lasts only until the next
// input to another program (the held Ctrl repeats): a left click on a ring
// takes it at once (foregroundFrom), other starts right before they begin.
// Makes the hidden anchor the foreground window; false when the system refused.
bool takeForeground();
// CreateProcessA with the command line; false when no process was created.
bool createProcess(const std::string& commandLine, const std::string& workingFolder);
// ShellExecuteExA with the default verb. The shell's starts are owned by the
// shown ring (or the anchor), so that its boxes (a broken shortcut, the
// warning for a downloaded file) stand above the ring, and no window of
// velquor takes clicks while the call runs.
bool shellExecute(const std::string& file, const std::string& parameter, const std::string& folder);
// The same with exact names: CreateProcessW and ShellExecuteExW.
bool createProcess(const std::u16string& commandLine, const std::u16string& workingFolder);
bool shellExecute(const std::u16string& file, const std::u16string& parameter, const std::u16string& folder);
// ShellExecuteExA with the folder and the open verb: Explorer, or the file
// manager the user made the default for folders; owned as above. The wide
// one takes the exact name.
bool openFolder(const std::string& folder);
bool openFolder(const std::u16string& folder);
// What has become of the latest start, seen while velquor holds the foreground for it.
struct StartView {
    bool foregroundOurs = true;   // the foreground is velquor's, or nobody's for a moment
    bool ended = false;           // its process ended; never for a start the shell handed on
    ForegroundHandle arrived = 0; // a window of another program that appeared or rose to
                                  // the top since the start, the highest one; 0: none
};
StartView startView();
// Makes a window that arrived the foreground window, as velquor may while it
// is the foreground process; false when that did not happen.
bool bringToFront(ForegroundHandle window);
// While velquor holds the foreground for a start, keys typed reach its hidden
// anchor: the first key other than Ctrl gives the keyboard back to `window`
// (as restoreForeground does) and goes on to it, with the keys queued behind
// it. 0 ends this.
void returnKeyboardAtKey(ForegroundHandle window);

// Where the ring may wait and when it must stay away: the monitors, the
// foreground program, and a second copy of the program.
//
// The virtual screen: the rectangle that holds every monitor.
ScreenRect virtualScreen();
// The full area of the monitor that holds the point, or of the nearest one.
ScreenRect monitorAt(ScreenPoint point);
// True once after the monitors changed (added, removed, moved, rotated or a
// new resolution) since the previous call.
bool displayChanged();
// What decides whether the foreground window is a full-screen program.
struct ForegroundFacts {
    bool exists = false;    // there is a foreground window at all
    bool shell = false;     // the desktop, the shell window or one of the shell's own windows
    bool own = false;       // a window of this program
    bool zoomed = false;    // maximised
    bool captioned = false; // has a caption bar
    ScreenRect window;      // its outer rectangle
    ScreenRect monitor;     // the monitor it stands on (the nearest one)
};
ForegroundFacts foregroundFacts();
// Claims the one-copy mark of the logon session, held until the process ends
// however it ends; false when another copy holds it.
bool claimSingleCopy();
// The keyboard and the z-order on a shared desktop, and the system's folders.
ForegroundHandle foregroundHandle();
// Hands the keyboard back to a window that had it before a menu or box of
// ours took it: only while it still exists and the foreground is ours or
// nobody's.
void restoreForeground(ForegroundHandle before);
// Puts the window at the top of the always-on-top windows without activating it.
void raiseWindow(int window);

// Drag and drop.
// Picture controls take files dropped on them (DropEvent) unless their window
// is disabled; a left click on one is reported when the button comes up over
// it without having passed the drag distance, and a drag shows the move
// cursor until the button comes up (SlotDragEvent).
// Copies files and folders into a folder with the system's own operation:
// its progress, its questions on name clashes, undo allowed; never moves.
void copyIntoFolder(const std::vector<std::string>& items, const std::string& folder);
void copyIntoFolder(const std::vector<std::string>& items, const std::u16string& folder);

// The notification area and start with Windows.
// The program icon in the notification area, owned by the anchor window, with
// a tooltip. NotThere: there is no notification area (no Explorer), nothing
// was added. MaybeThere: the area refused the add or did not answer in time,
// and may have taken it all the same (at logon Explorer may be busy): the
// icon is to be removed before it is added again, and at the end.
enum class TrayAdd { Added, NotThere, MaybeThere };
TrayAdd addTrayIcon(const std::string& tip);
bool removeTrayIcon();
// Hands the keyboard focus to the icon in the notification area, as after its
// menu was closed with Esc.
void focusTrayIcon();
// Lets go of the icon's selections that have arrived and not yet been taken
// as events: after its menu, those of the click or key that opened it.
void dropTraySelections();
// A notification from the icon (a balloon), without sound.
bool showTrayNote(const std::string& title, const std::string& text);
// True once after the notification area came back (Explorer restarted) since
// the previous call: the icon must then be added again.
bool trayRestarted();
// This program's file, and the user's Startup folder (ending without a
// backslash); in the system's code page, empty when unknown.
std::string programFile();
std::string startupFolder();
// This program's file by its exact name, for a link to it; empty when unknown.
std::u16string programFileWide();
// A shell link (.lnk) to target that starts in workingFolder, as the bytes of
// its file; nullopt when the shell cannot make one.
std::optional<std::string> shellLinkBytes(const std::u16string& target, const std::u16string& workingFolder);
// The target of a shell link's bytes; nullopt when they are none.
std::optional<std::string> shellLinkTarget(const std::string& bytes);
