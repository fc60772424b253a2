// Monitors, the foreground program and the one-copy mark on Win32: what the
// ring needs to know to stay out of sight and out of the way.
#include <windows.h>

#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace win32 {

bool displayChangePending = false;

} // namespace win32

namespace {

ScreenRect screenRect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// The desktop and the shell's own windows: the wallpaper (Progman, and the
// WorkerW behind it) and the taskbar.
bool isShellWindow(HWND hwnd)
{
    if (hwnd == GetDesktopWindow() || hwnd == GetShellWindow())
        return true;
    char name[32] = "";
    GetClassNameA(hwnd, name, sizeof name);
    return lstrcmpiA(name, "Progman") == 0 || lstrcmpiA(name, "WorkerW") == 0 ||
           lstrcmpiA(name, "Shell_TrayWnd") == 0;
}

} // namespace

ScreenRect virtualScreen()
{
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

ScreenRect monitorAt(ScreenPoint point)
{
    // The full monitor, not its work area: the ring stands above the taskbar.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-monitorfrompoint
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST), &monitor))
        return virtualScreen();
    return screenRect(monitor.rcMonitor);
}

bool displayChanged()
{
    const bool changed = win32::displayChangePending;
    win32::displayChangePending = false;
    return changed;
}

ForegroundFacts foregroundFacts()
{
    ForegroundFacts facts;
    HWND hwnd = GetForegroundWindow();
    if (!hwnd)
        return facts;
    facts.exists = true;
    facts.shell = isShellWindow(hwnd);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    facts.own = process == GetCurrentProcessId();
    facts.zoomed = IsZoomed(hwnd) != FALSE;
    facts.captioned = (static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & WS_CAPTION) == WS_CAPTION;
    RECT r{};
    if (GetWindowRect(hwnd, &r))
        facts.window = screenRect(r);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
        facts.monitor = screenRect(monitor.rcMonitor);
    return facts;
}

bool claimSingleCopy()
{
    // The mutex lives in the logon session's namespace. The handle is never
    // closed: the system drops it when the process ends, whichever way it
    // ends, and the next start finds the name free again.
    SetLastError(ERROR_SUCCESS);
    HANDLE mark = CreateMutexA(nullptr, FALSE, "Local\\velquor_ZV");
    if (mark && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mark);
        return false;
    }
    // A copy running elevated made the mark, and its security keeps this one
    // from opening it: that copy runs.
    // https://learn.microsoft.com/windows/win32/api/synchapi/nf-synchapi-createmutexa
    return mark || GetLastError() != ERROR_ACCESS_DENIED;
}
