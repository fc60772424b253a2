// Windows and the event wait on Win32: setting the platform up and down, the
// program's window class, opening, moving and closing windows, turning window
// messages into UiEvents, and the key and pointer state. Everything runs on
// the one thread that calls initPlatform.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "platform/text_1252.h"
#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace win32 {

HINSTANCE instance = nullptr;
AlphaBlendFunction alphaBlend = nullptr;
HWND tooltip = nullptr;

std::map<int, WindowState> windows;
std::map<int, ControlState> controls;
std::map<int, HMENU> menus;
std::deque<UiEvent> pendingEvents;

COLORREF colourRef(std::uint32_t rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void pushControlEvent(int control, ClickKind click)
{
    UiEvent e;
    e.kind = UiEventKind::ControlEvent;
    e.control = control;
    e.click = click;
    pendingEvents.push_back(e);
}

} // namespace win32

using namespace win32;

namespace {

HMODULE msimg32 = nullptr;

WindowState* windowStateOf(HWND hwnd)
{
    for (auto& [number, state] : windows)
        if (state.hwnd == hwnd)
            return &state;
    return nullptr;
}

void commandEvent(WPARAM wParam, LPARAM lParam)
{
    const int code = HIWORD(wParam);
    if (lParam == 0) {
        if (code == 0 && LOWORD(wParam) >= MENU_ID_OFFSET) {
            UiEvent e;
            e.kind = UiEventKind::MenuEvent;
            e.menuId = LOWORD(wParam) - MENU_ID_OFFSET;
            pendingEvents.push_back(e);
        }
        return;
    }
    HWND child = reinterpret_cast<HWND>(lParam);
    ControlState* state = controlStateOf(child);
    if (!state)
        return;
    const int control = GetDlgCtrlID(child) - CONTROL_ID_OFFSET;
    switch (state->kind) {
    case ControlKind::Picture:
        // The click itself is taken at the release (pictureControlProc): the
        // control reports it when the button goes down, before any drag.
        if (code == STN_DBLCLK)
            pushControlEvent(control, ClickKind::LeftDoubleClick);
        break;
    case ControlKind::ListBox:
        if (code == LBN_SELCHANGE)
            pushControlEvent(control, ClickKind::LeftClick);
        else if (code == LBN_DBLCLK)
            pushControlEvent(control, ClickKind::LeftDoubleClick);
        break;
    case ControlKind::Button:
        if (code == BN_CLICKED)
            pushControlEvent(control, ClickKind::LeftClick);
        break;
    }
}

void (*sessionEndHandler)(bool ending, bool closeApp) = nullptr;

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (takeTrayMessage(hwnd, message, wParam, lParam))
        return 0;
    // Raw input needs DefWindowProc after it to be freed.
    // https://learn.microsoft.com/windows/win32/inputdev/wm-input
    if (takeInputMessage(message, wParam, lParam))
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // ENDSESSION_CLOSEAPP: the Restart Manager asks the program to close
        // (an installer or an update needs it gone) and waits for it to end.
        // https://learn.microsoft.com/windows/win32/shutdown/wm-endsession
        if (sessionEndHandler)
            sessionEndHandler(wParam != FALSE, (static_cast<DWORD>(lParam) & ENDSESSION_CLOSEAPP) != 0);
        return 0;
    case WM_DISPLAYCHANGE:
        // Every top-level window gets it; the main loop moves the waiting ring.
        displayChangePending = true;
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        // The anchor holds the foreground for a start; the ring holds it after
        // a menu that was opened meanwhile.
        const WindowState* state = windowStateOf(hwnd);
        if (state && state->kind != WindowKind::Dialog && passKeyOn(hwnd, message, wParam, lParam))
            return 0;
        break;
    }
    case WM_SYSCOMMAND:
        // The hidden anchor holds the foreground while a start is under way:
        // Alt+F4 typed then is not a request to end velquor, nor does Alt
        // enter a menu that is not there.
        if ((wParam & 0xFFF0) == SC_CLOSE || (wParam & 0xFFF0) == SC_KEYMENU) {
            const WindowState* state = windowStateOf(hwnd);
            if (state && state->kind == WindowKind::Anchor)
                return 0;
        }
        break;
    case WM_CLOSE: {
        UiEvent e;
        e.kind = UiEventKind::CloseRequest;
        pendingEvents.push_back(e);
        return 0;
    }
    case WM_COMMAND:
        commandEvent(wParam, lParam);
        return 0;
    case WM_MOUSEACTIVATE: {
        // A click on the ring or on a slot button (whose static control passes
        // the message up here) leaves the keyboard where it was.
        const WindowState* state = windowStateOf(hwnd);
        if (state && state->kind == WindowKind::Ring)
            return MA_NOACTIVATE;
        break;
    }
    case WM_ERASEBKGND: {
        const WindowState* state = windowStateOf(hwnd);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client,
                 state && state->background ? state->background : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

HWND windowHandle(int window)
{
    auto it = windows.find(window);
    return it != windows.end() ? it->second.hwnd : nullptr;
}

void initPlatform()
{
    // Libraries are never looked for in the current folder. The search is
    // process-wide and also governs the shell extensions and COM objects that
    // icons and the choosers load into velquor: Microsoft's recommended
    // maximum (the program's folder, System32 and added folders) rather than
    // System32 alone, which keeps some of them from their own libraries.
    // velquor's own libraries come from System32 by full path
    // (loadSystemLibrary). Looked up by name: without KB2533623 Windows 7
    // lacks it.
    // https://learn.microsoft.com/windows/win32/api/libloaderapi/nf-libloaderapi-setdefaultdlldirectories
    using SearchFunction = BOOL(WINAPI*)(DWORD);
    if (auto search = procAddress<SearchFunction>(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories"))
        search(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // The current folder is never one of the user's: a folder in use by a
    // process cannot be removed or renamed.
    SetCurrentDirectoryA(systemFolder().c_str());
    instance = GetModuleHandleA(nullptr);
    // Older common-controls libraries refuse flags they do not know, so the
    // tooltip class is asked for on its own first.
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    classes.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&classes);
    msimg32 = loadSystemLibrary("msimg32.dll");
    if (msimg32)
        alphaBlend = procAddress<AlphaBlendFunction>(msimg32, "AlphaBlend");

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIcon(instance, MAKEINTRESOURCE(1));
    windowClass.lpszClassName = WINDOW_CLASS;
    RegisterClassExW(&windowClass);
}

void releasePlatform()
{
    stopWatchingInput();
    for (auto& [number, state] : controls)
        destroyControlState(state);
    controls.clear();
    destroyTooltip();
    for (auto& [number, state] : windows) {
        DestroyWindow(state.hwnd);
        if (state.ownBrush)
            DeleteObject(state.background);
    }
    windows.clear();
    destroyMenus();
    pendingEvents.clear();
    UnregisterClassW(WINDOW_CLASS, instance);
    alphaBlend = nullptr;
    if (msimg32)
        FreeLibrary(msimg32);
    msimg32 = nullptr;
    releaseChoosers();
}

void endProcess(int exitCode) { ExitProcess(static_cast<UINT>(exitCode)); }

void onSessionEnd(void (*handler)(bool ending, bool closeApp)) { sessionEndHandler = handler; }

UiEvent waitEvent(int timeoutMs)
{
    if (pendingEvents.empty()) {
        MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs == WAIT_FOREVER ? INFINITE : static_cast<DWORD>(timeoutMs),
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // Sent messages are handled inside PeekMessage; at most one queued
        // message is taken, so every message ends the wait.
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                UiEvent e;
                e.kind = UiEventKind::CloseRequest;
                pendingEvents.push_back(e);
            } else {
                HWND chooser = windowHandle(CHOOSER_WINDOW);
                if (!chooser || !IsDialogMessageA(chooser, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
        }
    }
    if (pendingEvents.empty())
        return UiEvent{};
    UiEvent e = pendingEvents.front();
    pendingEvents.pop_front();
    return e;
}

void openWindow(int window, WindowKind kind, int x, int y, int width, int height, const std::string& title,
                int owner)
{
    DWORD style = WS_POPUP;
    if (kind == WindowKind::Dialog)
        style = WS_OVERLAPPED | WS_CAPTION;
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    if (kind == WindowKind::Dialog) {
        x = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2;
    }
    // The ring never takes the keyboard from the window the user works in,
    // and as a tool window it stays out of Alt+Tab.
    // https://learn.microsoft.com/windows/win32/winmsg/extended-window-styles
    const DWORD exStyle = kind == WindowKind::Ring ? WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW : 0;
    HWND hwnd = CreateWindowExW(exStyle, WINDOW_CLASS, wideFrom1252(title).c_str(), style, x, y, outerWidth,
                                outerHeight, windowHandle(owner), nullptr, instance, nullptr);
    if (!hwnd)
        return;
    closeWindow(window);
    WindowState state;
    state.hwnd = hwnd;
    state.kind = kind;
    windows[window] = state;
    // Shown by SetWindowPos, not ShowWindow: the first ShowWindow of a process
    // takes the show state of the shortcut that started it ("Run: Minimised").
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-showwindow
    if (kind == WindowKind::Ring)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else if (kind == WindowKind::Dialog)
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void closeWindow(int window)
{
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    for (auto control = controls.begin(); control != controls.end();) {
        if (control->second.window == window) {
            destroyControlState(control->second);
            control = controls.erase(control);
        } else {
            ++control;
        }
    }
    if (tooltip && GetWindow(tooltip, GW_OWNER) == it->second.hwnd)
        destroyTooltip();
    DestroyWindow(it->second.hwnd);
    if (it->second.ownBrush)
        DeleteObject(it->second.background);
    windows.erase(it);
}

void setWindowTopmost(int window)
{
    // Without SWP_NOACTIVATE SetWindowPos activates the window, whatever its
    // WS_EX_NOACTIVATE (which only stops activation by a click).
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setwindowpos
    SetWindowPos(windowHandle(window), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void setWindowBackground(int window, std::uint32_t rgb)
{
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    HBRUSH brush = CreateSolidBrush(colourRef(rgb));
    if (it->second.ownBrush)
        DeleteObject(it->second.background);
    it->second.background = brush;
    it->second.ownBrush = true;
    InvalidateRect(it->second.hwnd, nullptr, TRUE);
}

void makeWindowLayered(int window, std::uint32_t keyRgb)
{
    HWND hwnd = windowHandle(window);
    SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd, colourRef(keyRgb), 0, LWA_COLORKEY);
}

void moveWindow(int window, int x, int y, int width, int height)
{
    HWND hwnd = windowHandle(window);
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    SetWindowPos(hwnd, nullptr, x, y, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

ScreenRect windowRect(int window)
{
    RECT r{};
    GetWindowRect(windowHandle(window), &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

ScreenRect clientSize(int window)
{
    RECT r{};
    GetClientRect(windowHandle(window), &r);
    return {0, 0, r.right, r.bottom};
}

void setForegroundWindow(int window) { SetForegroundWindow(windowHandle(window)); }

ScreenPoint cursorPos()
{
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
}

std::uint64_t tickCount() { return GetTickCount64(); }

int submenuDelay()
{
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-systemparametersinfoa
    DWORD delay = 400;
    if (!SystemParametersInfoA(SPI_GETMENUSHOWDELAY, 0, &delay, 0))
        delay = 400;
    return static_cast<int>(std::min<DWORD>(delay, 60000));
}

namespace win32 {

std::string systemFolder()
{
    char folder[MAX_PATH] = "";
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

HMODULE loadSystemLibrary(const char* name)
{
    const std::string folder = systemFolder();
    if (folder.empty())
        return nullptr;
    return LoadLibraryA((folder + (folder.back() == '\\' ? "" : "\\") + name).c_str());
}

bool isOurWindow(HWND hwnd)
{
    DWORD process = 0;
    if (hwnd)
        GetWindowThreadProcessId(hwnd, &process);
    return hwnd && process == GetCurrentProcessId();
}

void returnForeground(HWND before)
{
    if (!before || !IsWindow(before) || isOurWindow(before))
        return;
    HWND now = GetForegroundWindow();
    if (!now || isOurWindow(now))
        SetForegroundWindow(before);
}

} // namespace win32

ForegroundHandle foregroundHandle() { return reinterpret_cast<ForegroundHandle>(GetForegroundWindow()); }

void restoreForeground(ForegroundHandle before) { returnForeground(reinterpret_cast<HWND>(before)); }

void raiseWindow(int window)
{
    // Windows made topmost after the ring (the taskbar, a small always-on-top
    // video) would otherwise stay above it. A window that the system still
    // counts as the first is not restacked on the screen by Wine, while a
    // window of another program that was clicked since lies above it there
    // and takes the clicks: a step out of the topmost group and back in is a
    // real change of place.
    HWND hwnd = windowHandle(window);
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, flags);
}

