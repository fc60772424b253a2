// velquor-front: a window of another program in the foreground, for the tests.
//   velquor-front borderless   a borderless window over the whole virtual
//                              screen, as a full-screen game or slide show
//   velquor-front maximised    an ordinary captioned window, maximised
// The window is titled "velquor-front"; the program ends when it is closed.
#include <windows.h>

#include <cstring>

namespace {

LRESULT CALLBACK frontProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    const bool borderless = argc == 2 && std::strcmp(argv[1], "borderless") == 0;
    if (argc != 2 || (!borderless && std::strcmp(argv[1], "maximised") != 0))
        return 2;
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
        window = CreateWindowExA(0, "VelquorFront", "velquor-front", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300,
                                 nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, borderless ? SW_SHOW : SW_SHOWMAXIMIZED);
    SetForegroundWindow(window);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
