// The floor of the benchmark: the least program that is a ring launcher's
// visible part. One owned, topmost, colour-keyed layered popup with six 64x64
// STATIC children, and a message loop that wakes every 100 ms and samples Ctrl.
#include <windows.h>

namespace {

LRESULT CALLBACK floorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = floorProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(RGB(255, 0, 255));
    windowClass.lpszClassName = "VelquorFloor";
    RegisterClassA(&windowClass);

    HWND owner = CreateWindowExA(0, "VelquorFloor", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance,
                                 nullptr);
    const int side = 264;
    HWND ring = CreateWindowExA(WS_EX_TOPMOST | WS_EX_LAYERED, "VelquorFloor", "", WS_POPUP, 0, -side,
                                side, side, owner, nullptr, instance, nullptr);
    SetLayeredWindowAttributes(ring, RGB(255, 0, 255), 0, LWA_COLORKEY);
    for (int i = 0; i < 6; ++i)
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 100 + (i % 3) * 64 - 64, 68 + (i / 3) * 64, 64, 64,
                        ring, reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + i)), instance, nullptr);
    ShowWindow(ring, SW_SHOWNOACTIVATE);

    for (;;) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return 0;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        GetAsyncKeyState(VK_CONTROL);
    }
}
