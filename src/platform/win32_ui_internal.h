// Pieces of the Win32 user interface shared by its files (windows and the
// event wait, controls and tooltips, menus and dialogs, shell and processes),
// and those that the Wine tests reach directly.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "platform/picture.h"

// One colour channel of a pixel with the given alpha, premultiplied as the
// picture controls keep it: opaque pixels stay exact, all others round down.
constexpr std::uint8_t premultiplyChannel(std::uint8_t c, std::uint8_t alpha)
{
    return alpha == 255 ? c : static_cast<std::uint8_t>(c * alpha / 256);
}
// 32-bit blue-green-red-alpha pixels, top row first: premultiplied for a
// picture with alpha, alpha 255 for one without.
std::vector<std::uint8_t> premultipliedCopy(const Picture& picture);

// Draws an icon on KEY_COLOUR into an RGB picture of twice its hot spot and
// releases the icon; nullopt when its information cannot be read.
std::optional<Picture> captureIcon(HICON icon);

// A path in the system's code page, by its short name when the code page
// cannot hold its letters; empty when neither works.
std::string codePagePath(const std::wstring& path);
// A path in the system's code page as UTF-16.
std::wstring wideFromCodePage(const std::string& text);
// The seam's UTF-16 texts and the system's: the same code units.
inline std::wstring wideOf(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string u16Of(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }
// The target a shell link's bytes name, as stored (never resolved); nullopt
// when they are no link or name no path.
std::optional<std::wstring> linkTargetOf(const std::string& bytes);

// What shellExecute hands to ShellExecuteExA; its texts point into the
// arguments, which must outlive it.
SHELLEXECUTEINFOA shellExecuteInfo(const char* verb, const std::string& file, const std::string& parameter,
                                   const std::string& folder);

// The system handle behind a window or control number, nullptr when none.
HWND windowHandle(int window);
HWND controlHandle(int control);

namespace win32 {

// A Unicode class: window titles are set as UTF-16 and kept so.
const wchar_t* const WINDOW_CLASS = L"VelquorWindow";
// Child ids are control number + CONTROL_ID_OFFSET so that no control gets id 0
// (nor IDOK or IDCANCEL); menu entries likewise, so that entry id 0 works.
constexpr int CONTROL_ID_OFFSET = 100;
constexpr int MENU_ID_OFFSET = 1000;

using AlphaBlendFunction = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);

enum class ControlKind { Picture, ListBox, Button };

struct WindowState {
    HWND hwnd = nullptr;
    WindowKind kind = WindowKind::Anchor;
    HBRUSH background = nullptr; // owned when ownBrush is set
    bool ownBrush = false;
};

struct ControlState {
    HWND hwnd = nullptr;
    int window = NO_WINDOW;
    ControlKind kind = ControlKind::Picture;
    bool hasTool = false;
    // Picture controls: the premultiplied copy of the picture shown.
    HBITMAP picture = nullptr;
    bool pictureHasAlpha = false;
    int pictureWidth = 0;
    int pictureHeight = 0;
    // Click tracking of picture controls.
    POINT pressPoint{};
    bool dragArmed = false;
    bool rightDoublePressed = false;
    bool clickArmed = false; // a left press that may still end as a click
    bool dragging = false;   // past the drag distance, until the button comes up
};

extern HINSTANCE instance;
extern AlphaBlendFunction alphaBlend;
extern HWND tooltip;

extern std::map<int, WindowState> windows;
extern std::map<int, ControlState> controls;
extern std::map<int, HMENU> menus;
extern std::deque<UiEvent> pendingEvents;

// GetProcAddress with the cast that the function-type warning accepts.
template <typename Function>
Function procAddress(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

COLORREF colourRef(std::uint32_t rgb);
void pushControlEvent(int control, ClickKind click);
ControlState* controlStateOf(HWND hwnd);
// A 32-bit top-down DIB section.
HBITMAP createDib(int width, int height, void** bits);
// Reads a 32-bit top-down DIB back as an RGB picture.
Picture rgbPictureFromBgrx(const std::uint8_t* bits, int width, int height);

// Set when the monitors changed, taken by displayChanged (win32_screen.cpp).
extern bool displayChangePending;
// The System32 folder, empty when unknown; a library loaded from there by full path.
std::string systemFolder();
HMODULE loadSystemLibrary(const char* name);
bool isOurWindow(HWND hwnd);
// Gives the foreground back to `before` after a menu or box of ours had it.
void returnForeground(HWND before);

// Picture controls, list boxes and buttons (win32_controls.cpp).
LRESULT CALLBACK pictureControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void destroyControlState(ControlState& state);
void destroyTooltip();
// Menus and the choosers (win32_dialogs.cpp).
void destroyMenus();
// The ring while it stands at the pointer; none while it waits out of sight.
HWND shownRing();
// Disables the program's visible, enabled windows but `owner` while a modal
// box or call runs (the box itself takes care of its owner); enables them again.
std::vector<HWND> disableOurWindows(HWND owner);
void enableWindows(const std::vector<HWND>& disabled);
// COM for the shell on this thread, set up on first use and kept until
// releaseChoosers.
void initialiseCom();
// Unloads the libraries that the choosers loaded on first use.
void releaseChoosers();
// Drag and drop (win32_drop.cpp): picture controls on the ring take dropped
// files; a drop becomes a DropEvent and its handle is released.
void acceptDrops(HWND control);
void takeDrop(HWND control, int number, HDROP drop);
// The notification area (win32_tray.cpp): the icon's callbacks and Explorer's
// restart as the anchor window gets them; true when the message was one of them.
bool takeTrayMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Starts (win32_shell.cpp): a key that reaches velquor's window in front
// (the hidden anchor) while it holds the foreground for a start goes on to
// the window the user had, and the keyboard with it; true when the message
// was passed on.
bool passKeyOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Keys, buttons and the wheel (win32_input.cpp): raw input as the anchor
// window gets it while the watch runs; true when the message was WM_INPUT.
bool takeInputMessage(UINT message, WPARAM wParam, LPARAM lParam);
void stopWatchingInput();

} // namespace win32
