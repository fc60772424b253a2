// The floor of the benchmark: the least program that is a ring launcher's
// visible part. One owned, topmost, colour-keyed layered popup with six 64x64
// STATIC children, and a message loop that wakes every 100 ms and samples Ctrl.
// Started with the argument "system", it also asks Wine for what velquor
// cannot start without: the common-controls tooltip with a tool per child and
// the shell's profile folder, so that the benchmark can tell Wine's share of
// velquor's cost from the program's own.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

namespace {

LRESULT CALLBACK floorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

template <typename Function>
Function procAddress(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

void askShellForProfile()
{
    using LocationFunction = HRESULT(WINAPI*)(HWND, int, PIDLIST_ABSOLUTE*);
    using PathFunction = BOOL(WINAPI*)(PCIDLIST_ABSOLUTE, LPSTR);
    using MallocFunction = HRESULT(WINAPI*)(IMalloc**);
    HMODULE shell = LoadLibraryA("shell32.dll");
    auto location = procAddress<LocationFunction>(shell, "SHGetSpecialFolderLocation");
    auto pathOf = procAddress<PathFunction>(shell, "SHGetPathFromIDListA");
    auto shellMalloc = procAddress<MallocFunction>(shell, "SHGetMalloc");
    PIDLIST_ABSOLUTE item = nullptr;
    char path[MAX_PATH] = "";
    IMalloc* memory = nullptr;
    if (location && pathOf && shellMalloc && SUCCEEDED(location(nullptr, CSIDL_PROFILE, &item))) {
        pathOf(item, path);
        if (SUCCEEDED(shellMalloc(&memory))) {
            memory->Free(item);
            memory->Release();
        }
    }
}

HWND createTooltip(HWND owner, HINSTANCE instance)
{
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    HMODULE controls = LoadLibraryA("comctl32.dll");
    auto init = procAddress<InitFunction>(controls, "InitCommonControlsEx");
    if (!init)
        return nullptr;
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    init(&classes);
    return CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, owner,
                           nullptr, instance, nullptr);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    const bool system = std::strstr(commandLine, "system") != nullptr;
    if (system)
        askShellForProfile();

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
    HWND tooltip = system ? createTooltip(ring, instance) : nullptr;
    for (int i = 0; i < 6; ++i) {
        HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 100 + (i % 3) * 64 - 64,
                                     68 + (i / 3) * 64, 64, 64, ring,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + i)), instance, nullptr);
        if (tooltip) {
            TOOLINFOA tool{};
            tool.cbSize = sizeof tool;
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = ring;
            tool.uId = reinterpret_cast<UINT_PTR>(child);
            tool.lpszText = const_cast<LPSTR>("leer");
            SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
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
