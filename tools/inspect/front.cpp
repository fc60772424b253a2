// velquor-front: a window of another program in the foreground, for the tests.
//   velquor-front borderless   a borderless window over the whole virtual
//                              screen, as a full-screen game or slide show
//   velquor-front maximised    an ordinary captioned window, maximised
//   velquor-front late         waits for messages 1.5 seconds without a
//                              window, as a program that is idle long before
//                              its first window, then shows one titled
//                              "velquor-late" without activating it
// The window is titled "velquor-front"; the program ends when it is closed.
// The last character typed into it stays in its property "velquor-typed".
#include <windows.h>

#include <cstring>

namespace {

LRESULT CALLBACK frontProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        RemovePropA(hwnd, "velquor-typed");
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_CHAR) {
        SetPropA(hwnd, "velquor-typed", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(wParam)));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    const bool borderless = argc == 2 && std::strcmp(argv[1], "borderless") == 0;
    const bool late = argc == 2 && std::strcmp(argv[1], "late") == 0;
    if (argc != 2 || (!borderless && !late && std::strcmp(argv[1], "maximised") != 0))
        return 2;
    if (late) {
        // Idle in its message loop: WaitForInputIdle answers by now.
        const UINT_PTR timer = SetTimer(nullptr, 0, 1500, nullptr);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != WM_TIMER)
            DispatchMessageA(&msg);
        KillTimer(nullptr, timer);
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = frontProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(RGB(30, 90, 160));
    windowClass.lpszClassName = "VelquorFront";
    RegisterClassA(&windowClass);
    HWND window;
    if (borderless)
        window = CreateWindowExA(0, "VelquorFront", "velquor-front", WS_POPUP, GetSystemMetrics(SM_XVIRTUALSCREEN),
                                 GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                 GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr, nullptr, windowClass.hInstance,
                                 nullptr);
    else
        window = CreateWindowExA(0, "VelquorFront", late ? "velquor-late" : "velquor-front", WS_OVERLAPPEDWINDOW,
                                 100, 100, 400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 1;
    if (late) {
        ShowWindow(window, SW_SHOWNOACTIVATE);
    } else {
        ShowWindow(window, borderless ? SW_SHOW : SW_SHOWMAXIMIZED);
        SetForegroundWindow(window);
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
