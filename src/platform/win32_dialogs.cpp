// Menus and dialogs on Win32: the popup menu, message boxes and the file and
// folder choosers. Every one of them is modal; while it is open the program's
// other windows are disabled. The choosers' libraries are loaded on their
// first use: most sessions never open one, and comdlg32 alone pulls in the
// print spooler and its network libraries.
// The program's own texts reach Windows as UTF-16, so that they read right
// whatever the system's code page; chosen paths come back in that code page.
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <utility>

#include "platform/text_1252.h"
#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

using namespace win32;

namespace {

HMODULE comdlg32 = nullptr;
HMODULE ole32 = nullptr;
HMODULE shell32 = nullptr;
bool comTried = false;
bool comInitialised = false;

// Loads a library once and keeps it until releaseChoosers.
HMODULE loadOnce(HMODULE& module, const char* name)
{
    if (!module)
        module = loadSystemLibrary(name);
    return module;
}

} // namespace

namespace win32 {

HWND shownRing()
{
    // The waiting ring lies above every monitor.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-monitorfromwindow
    HWND ring = windowHandle(RING_WINDOW);
    return ring && IsWindowVisible(ring) && MonitorFromWindow(ring, MONITOR_DEFAULTTONULL) ? ring : nullptr;
}

std::vector<HWND> disableOurWindows(HWND owner)
{
    std::vector<HWND> disabled;
    for (auto& [number, state] : windows)
        if (state.hwnd != owner && IsWindowVisible(state.hwnd) && IsWindowEnabled(state.hwnd)) {
            EnableWindow(state.hwnd, FALSE);
            disabled.push_back(state.hwnd);
        }
    return disabled;
}

void enableWindows(const std::vector<HWND>& disabled)
{
    for (HWND hwnd : disabled)
        if (IsWindow(hwnd))
            EnableWindow(hwnd, TRUE);
}

} // namespace win32

namespace {

// The owner that dialogs get: the foreground window when it is one of ours,
// else the ring. The ring never activates, so after a click on it another
// program's window is in front, and a box without an owner would open under
// the topmost ring, which stays at the pointer while the box is open; an
// owned window always stands above its owner. The hidden anchor holds the
// foreground while a start from the ring is under way: a box owned by it
// would open under the ring too.
// https://learn.microsoft.com/windows/win32/winmsg/window-features#owned-windows
HWND dialogOwner()
{
    HWND foreground = GetForegroundWindow();
    if (isOurWindow(foreground) && !(foreground == windowHandle(ANCHOR_WINDOW) && shownRing()))
        return foreground;
    HWND ring = windowHandle(RING_WINDOW);
    return ring && IsWindowVisible(ring) ? ring : nullptr;
}

// The Programs folder ("C:\Program Files"); empty when the shell does not say.
std::wstring programsFolder()
{
    using FolderFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    constexpr int PROGRAM_FILES = 0x26; // CSIDL_PROGRAM_FILES
    HMODULE shell = loadOnce(shell32, "SHELL32.DLL");
    auto folderPath = shell ? procAddress<FolderFunction>(shell, "SHGetFolderPathW") : nullptr;
    wchar_t path[MAX_PATH] = L"";
    if (!folderPath || FAILED(folderPath(nullptr, PROGRAM_FILES, nullptr, 0, path)))
        return std::wstring();
    return path;
}

} // namespace

void win32::initialiseCom()
{
    using InitialiseFunction = HRESULT(WINAPI*)(LPVOID, DWORD);
    if (comTried)
        return;
    comTried = true;
    HMODULE com = loadOnce(ole32, "OLE32.DLL");
    auto initialise = com ? procAddress<InitialiseFunction>(com, "CoInitializeEx") : nullptr;
    // The shell's objects want a single-threaded apartment, without OLE1's DDE.
    // https://learn.microsoft.com/windows/win32/api/objbase/ne-objbase-coinit
    comInitialised = initialise && SUCCEEDED(initialise(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

void win32::releaseChoosers()
{
    using UninitialiseFunction = void(WINAPI*)();
    if (comInitialised)
        if (auto uninitialise = procAddress<UninitialiseFunction>(ole32, "CoUninitialize"))
            uninitialise();
    comTried = false;
    comInitialised = false;
    for (HMODULE* module : {&comdlg32, &ole32, &shell32}) {
        if (*module)
            FreeLibrary(*module);
        *module = nullptr;
    }
}

void win32::destroyMenus()
{
    for (auto& [number, menu] : menus)
        DestroyMenu(menu);
    menus.clear();
}

void createPopupMenu(int menu)
{
    auto it = menus.find(menu);
    if (it != menus.end())
        DestroyMenu(it->second);
    menus[menu] = CreatePopupMenu();
}

void appendMenuEntry(int menu, int id, const std::string& text)
{
    AppendMenuW(menus[menu], MF_STRING, static_cast<UINT_PTR>(id + MENU_ID_OFFSET), wideFrom1252(text).c_str());
}

void appendMenuSeparator(int menu) { AppendMenuA(menus[menu], MF_SEPARATOR, 0, nullptr); }

namespace {

bool menuEscaped = false;

// Sees the keys of the menu's own loop before the menu does; the menu still
// gets each of them.
// https://learn.microsoft.com/windows/win32/winmsg/messageproc
LRESULT CALLBACK watchMenuKeys(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_MENU && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        menuEscaped = true;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

bool showPopupMenu(int menu, int window, int x, int y)
{
    HWND owner = windowHandle(window);
    // TrackPopupMenu does not say why a menu closed without a choice; a
    // message filter of this thread sees an Esc in the menu's loop
    // (MSGF_MENU). The menu has no submenus, so Esc closes all of it.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setwindowshookexw
    menuEscaped = false;
    HHOOK watch = SetWindowsHookExW(WH_MSGFILTER, watchMenuKeys, nullptr, GetCurrentThreadId());
    TrackPopupMenu(menus[menu], TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
    if (watch)
        UnhookWindowsHookEx(watch);
    // Lets the menu close properly when it was dismissed by a click elsewhere
    // (menus: WM_NULL after TrackPopupMenu).
    PostMessageA(owner, WM_NULL, 0, 0);
    return std::exchange(menuEscaped, false);
}

BoxAnswer messageBox(const std::string& title, const std::string& text, bool yesNo)
{
    // The ring never has the keyboard, so the box takes it while it is open
    // (the click that led here lets it) and hands it back afterwards.
    HWND before = GetForegroundWindow();
    HWND owner = dialogOwner();
    const std::vector<HWND> disabled = disableOurWindows(owner);
    const int answer =
        MessageBoxW(owner, wideFrom1252(text).c_str(), wideFrom1252(title).c_str(),
                    (yesNo ? MB_YESNO : MB_OK) | MB_SETFOREGROUND);
    enableWindows(disabled);
    returnForeground(before);
    if (answer == IDYES)
        return BoxAnswer::Yes;
    if (answer == IDNO)
        return BoxAnswer::No;
    return BoxAnswer::Ok;
}

std::string chooseProgramFile(const std::string& title, const std::string& folder)
{
    using OpenFunction = BOOL(WINAPI*)(LPOPENFILENAMEW);
    HMODULE module = loadOnce(comdlg32, "COMDLG32.DLL");
    auto open = module ? procAddress<OpenFunction>(module, "GetOpenFileNameW") : nullptr;
    if (!open)
        return std::string();
    wchar_t file[MAX_PATH] = L"";
    const std::wstring wideTitle = wideFrom1252(title);
    OPENFILENAMEW choice{};
    choice.lStructSize = sizeof(choice);
    HWND owner = dialogOwner();
    choice.hwndOwner = owner;
    choice.lpstrFilter = L"Programm\0*.exe\0\0";
    choice.nFilterIndex = 1;
    choice.lpstrFile = file;
    choice.nMaxFile = MAX_PATH;
    choice.lpstrTitle = wideTitle.c_str();
    // Where the user's programs are: never the current folder, which is System32.
    const std::wstring start = folder.empty() ? programsFolder() : wideFromCodePage(folder);
    choice.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    choice.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY; // 0x8080C
    HWND before = GetForegroundWindow();
    const std::vector<HWND> disabled = disableOurWindows(owner);
    // OFN_NOCHANGEDIR does not hold for the open dialog: the current folder
    // is put back, so that the last folder browsed is not kept in use.
    // https://learn.microsoft.com/windows/win32/api/commdlg/ns-commdlg-openfilenamea
    char current[MAX_PATH] = "";
    const DWORD currentLength = GetCurrentDirectoryA(MAX_PATH, current);
    const bool chosen = open(&choice) != FALSE;
    if (currentLength > 0 && currentLength < MAX_PATH)
        SetCurrentDirectoryA(current);
    enableWindows(disabled);
    returnForeground(before);
    return chosen ? codePagePath(file) : std::string();
}

bool chooseFolder(const std::string& title, std::string& path)
{
    using BrowseFunction = PIDLIST_ABSOLUTE(WINAPI*)(LPBROWSEINFOW);
    using PathFunction = BOOL(WINAPI*)(PCIDLIST_ABSOLUTE, LPWSTR);
    using InitialiseFunction = HRESULT(WINAPI*)(LPVOID);
    using UninitialiseFunction = void(WINAPI*)();
    using FreeFunction = void(WINAPI*)(LPVOID);
    HMODULE shell = loadOnce(shell32, "SHELL32.DLL");
    HMODULE com = loadOnce(ole32, "OLE32.DLL");
    if (!shell || !com)
        return false;
    auto browse = procAddress<BrowseFunction>(shell, "SHBrowseForFolderW");
    auto pathOf = procAddress<PathFunction>(shell, "SHGetPathFromIDListW");
    auto initialise = procAddress<InitialiseFunction>(com, "CoInitialize");
    auto uninitialise = procAddress<UninitialiseFunction>(com, "CoUninitialize");
    auto freeItem = procAddress<FreeFunction>(com, "CoTaskMemFree");
    if (!browse || !pathOf || !initialise || !uninitialise || !freeItem)
        return false;
    // The new dialog style needs COM on this thread while it is open.
    const bool comReady = SUCCEEDED(initialise(nullptr));
    wchar_t name[MAX_PATH] = L"";
    const std::wstring wideTitle = wideFrom1252(title);
    BROWSEINFOW browseInfo{};
    HWND owner = dialogOwner();
    browseInfo.hwndOwner = owner;
    browseInfo.pidlRoot = nullptr;
    browseInfo.pszDisplayName = name;
    browseInfo.lpszTitle = wideTitle.c_str();
    // Only file-system folders can be chosen: "This PC" or the Control Panel
    // have no path.
    browseInfo.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX; // 0x51
    HWND before = GetForegroundWindow();
    const std::vector<HWND> disabled = disableOurWindows(owner);
    PIDLIST_ABSOLUTE item = browse(&browseInfo);
    enableWindows(disabled);
    returnForeground(before);
    bool chosen = false;
    if (item) {
        wchar_t folder[MAX_PATH] = L"";
        path = pathOf(item, folder) ? codePagePath(folder) : std::string();
        freeItem(item);
        chosen = true;
    }
    if (comReady)
        uninitialise();
    return chosen;
}
