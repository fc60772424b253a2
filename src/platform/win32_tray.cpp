// The notification area and start with Windows on Win32: the program icon with
// its tooltip, callbacks and notification on the anchor window, Explorer's
// restart, the check mark of a menu entry, this program's file, the Startup
// folder and shell links made and read through IShellLinkW. The anchor window
// receives everything; nothing here runs unless the user or Explorer acts.
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#include <cwchar>
#include <utility>

#include "platform/text_1252.h"
#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

using namespace win32;

namespace {

// The icon's callback message and its fixed identifier on the anchor window.
constexpr UINT TRAY_CALLBACK = WM_APP + 1;
constexpr UINT TRAY_ICON_ID = 1;

const CLSID SHELL_LINK_CLASS = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const KNOWNFOLDERID STARTUP_FOLDER = {0xB97D20BB, 0xF46A, 0x4C97, {0xBA, 0x10, 0x5E, 0x36, 0x08, 0x43, 0x08, 0x54}};

UINT taskbarCreated = 0;
bool restartPending = false;
HICON trayImage = nullptr;

NOTIFYICONDATAW iconData()
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = windowHandle(ANCHOR_WINDOW);
    data.uID = TRAY_ICON_ID;
    return data;
}

// The program's text as UTF-16 into a fixed field, cut to fit.
template <std::size_t N>
void copyText(wchar_t (&field)[N], const std::string& text)
{
    const std::wstring wide = wideFrom1252(text);
    const std::size_t length = wide.size() < N ? wide.size() : N - 1;
    wmemcpy(field, wide.c_str(), length);
    field[length] = L'\0';
}

// The program icon at the size the notification area asks for. LoadIconMetric
// comes with common controls 6, which the manifest asks for; the size by the
// system metrics where it is missing.
// https://learn.microsoft.com/windows/win32/api/commctrl/nf-commctrl-loadiconmetric
HICON smallProgramIcon()
{
    using MetricFunction = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, HICON*);
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    auto loadMetric = comctl ? procAddress<MetricFunction>(comctl, "LoadIconMetric") : nullptr;
    HICON icon = nullptr;
    if (loadMetric && SUCCEEDED(loadMetric(instance, MAKEINTRESOURCEW(1), LIM_SMALL, &icon)))
        return icon;
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                         GetSystemMetrics(SM_CYSMICON), 0));
}

void releaseTrayImage()
{
    if (trayImage)
        DestroyIcon(trayImage);
    trayImage = nullptr;
}

// ole32 for as long as one call needs it; COM itself stays initialised on the
// thread (initialiseCom) until the platform is released.
struct Ole32 {
    HMODULE module = loadSystemLibrary("ole32.dll");
    ~Ole32()
    {
        if (module)
            FreeLibrary(module);
    }
    template <typename Function>
    Function get(const char* name) const
    {
        return module ? procAddress<Function>(module, name) : nullptr;
    }
};

template <typename Interface>
void release(Interface*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// A new, empty shell link object and a memory stream.
struct LinkObjects {
    IShellLinkW* link = nullptr;
    IPersistStream* persist = nullptr;
    IStream* stream = nullptr;
    ~LinkObjects()
    {
        release(stream);
        release(persist);
        release(link);
    }
};

bool makeLinkObjects(const Ole32& ole, LinkObjects& objects)
{
    using CreateFunction = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
    using StreamFunction = HRESULT(WINAPI*)(HGLOBAL, BOOL, LPSTREAM*);
    auto create = ole.get<CreateFunction>("CoCreateInstance");
    auto createStream = ole.get<StreamFunction>("CreateStreamOnHGlobal");
    return create && createStream &&
           SUCCEEDED(create(SHELL_LINK_CLASS, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                            reinterpret_cast<void**>(&objects.link))) &&
           SUCCEEDED(objects.link->QueryInterface(__uuidof(IPersistStream),
                                                  reinterpret_cast<void**>(&objects.persist))) &&
           SUCCEEDED(createStream(nullptr, TRUE, &objects.stream));
}

} // namespace

bool win32::takeTrayMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != windowHandle(ANCHOR_WINDOW))
        return false;
    if (taskbarCreated != 0 && message == taskbarCreated) {
        restartPending = true;
        return true;
    }
    if (message != TRAY_CALLBACK)
        return false;
    // NOTIFYICON_VERSION_4: the event in the low word of lParam, the anchor
    // point on the screen in wParam. A click with either button or Enter on
    // the icon asks for the menu; the shell's plain mouse messages come first
    // and are passed over. One Enter may come as two selections (NIN_KEYSELECT
    // twice, or with NIN_SELECT): the menu lets go of the second.
    // https://learn.microsoft.com/windows/win32/api/shellapi/ns-shellapi-notifyicondataw
    const UINT event = LOWORD(lParam);
    if (event != WM_CONTEXTMENU && event != NIN_SELECT && event != NIN_KEYSELECT)
        return true;
    // While a box or chooser of ours is open (the ring is disabled then), the
    // click is let go rather than kept for a menu after the box.
    HWND ring = windowHandle(RING_WINDOW);
    if (!ring || !IsWindowEnabled(ring))
        return true;
    UiEvent e;
    e.kind = UiEventKind::TrayIconEvent;
    e.x = GET_X_LPARAM(wParam);
    e.y = GET_Y_LPARAM(wParam);
    pendingEvents.push_back(e);
    return true;
}

TrayAdd addTrayIcon(const std::string& tip)
{
    HWND anchor = windowHandle(ANCHOR_WINDOW);
    if (!anchor)
        return TrayAdd::NotThere;
    if (taskbarCreated == 0) {
        // Explorer tells every top-level window when it starts anew, with a
        // notification area that holds no icon.
        // https://learn.microsoft.com/windows/win32/shell/taskbar#taskbar-creation-notification
        taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    }
    // An elevated copy would not receive Explorer's messages from its lower
    // integrity level otherwise (User Interface Privilege Isolation).
    ChangeWindowMessageFilterEx(anchor, taskbarCreated, MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(anchor, TRAY_CALLBACK, MSGFLT_ALLOW, nullptr);
    releaseTrayImage();
    trayImage = smallProgramIcon();
    NOTIFYICONDATAW data = iconData();
    // With version 4 the standard tooltip shows only with NIF_SHOWTIP.
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = TRAY_CALLBACK;
    data.hIcon = trayImage;
    copyText(data.szTip, tip);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        // The answer may be a time-out of an add that Explorer, busy at
        // logon, takes later; GetLastError does not tell. The add goes to
        // the taskbar's window: without one nothing can have been added, and
        // a taskbar that comes later starts empty and says so (TaskbarCreated).
        // The image stays until the removal, as the icon may show it.
        // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shell_notifyiconw
        return FindWindowW(L"Shell_TrayWnd", nullptr) ? TrayAdd::MaybeThere : TrayAdd::NotThere;
    }
    // Needed after every add (NIM_SETVERSION).
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    return TrayAdd::Added;
}

bool removeTrayIcon()
{
    NOTIFYICONDATAW data = iconData();
    const bool removed = data.hWnd && Shell_NotifyIconW(NIM_DELETE, &data);
    releaseTrayImage();
    return removed;
}

bool showTrayNote(const std::string& title, const std::string& text)
{
    NOTIFYICONDATAW data = iconData();
    if (!data.hWnd)
        return false;
    data.uFlags = NIF_INFO;
    copyText(data.szInfoTitle, title);
    copyText(data.szInfo, text);
    data.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void focusTrayIcon()
{
    // What the icon's page asks for after a menu closed with Esc.
    // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shell_notifyiconw
    NOTIFYICONDATAW data = iconData();
    if (data.hWnd)
        Shell_NotifyIconW(NIM_SETFOCUS, &data);
}

void dropTraySelections()
{
    std::erase_if(pendingEvents, [](const UiEvent& e) { return e.kind == UiEventKind::TrayIconEvent; });
}

bool trayRestarted() { return std::exchange(restartPending, false); }

void checkMenuEntry(int menu, int id, bool checked)
{
    auto it = menus.find(menu);
    if (it != menus.end())
        CheckMenuItem(it->second, static_cast<UINT>(id + MENU_ID_OFFSET),
                      MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

std::u16string programFileWide()
{
    // The whole path whatever its length, and its letters whatever the code page.
    // https://learn.microsoft.com/windows/win32/api/libloaderapi/nf-libloaderapi-getmodulefilenamew
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return std::u16string();
    path.resize(length);
    return u16Of(path);
}

std::string programFile()
{
    const std::u16string path = programFileWide();
    return path.empty() ? std::string() : codePagePath(wideOf(path));
}

std::string startupFolder()
{
    // The shell's allocator is COM's task allocator, without loading ole32
    // at every start for its CoTaskMemFree.
    // https://learn.microsoft.com/windows/win32/api/shlobj_core/nf-shlobj_core-shgetmalloc
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator)
        return std::string();
    // The folder is created when a profile lacks it, as Windows itself does.
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(STARTUP_FOLDER, KF_FLAG_CREATE, nullptr, &path)) && path)
        folder = codePagePath(path);
    allocator->Free(path);
    allocator->Release();
    return folder;
}

std::optional<std::string> shellLinkBytes(const std::u16string& target, const std::u16string& workingFolder)
{
    // The shell link is a COM object of the shell; it writes itself into a
    // stream in memory, and the file is then written as every other file is.
    // https://learn.microsoft.com/windows/win32/shell/links
    initialiseCom();
    Ole32 ole;
    LinkObjects objects;
    // The exact names: a path through the code page could name a short name
    // that a volume without them lacks, or hold '?'.
    if (!makeLinkObjects(ole, objects) || FAILED(objects.link->SetPath(wideOf(target).c_str())) ||
        FAILED(objects.link->SetWorkingDirectory(wideOf(workingFolder).c_str())) ||
        FAILED(objects.persist->Save(objects.stream, TRUE)))
        return std::nullopt;
    ULARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    if (FAILED(objects.stream->Seek(zero, STREAM_SEEK_CUR, &end)) || end.QuadPart > 1024 * 1024 ||
        FAILED(objects.stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(end.QuadPart), '\0');
    ULONG read = 0;
    if (FAILED(objects.stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size())
        return std::nullopt;
    return bytes;
}

std::optional<std::wstring> linkTargetOf(const std::string& bytes)
{
    initialiseCom();
    Ole32 ole;
    LinkObjects objects;
    ULONG written = 0;
    LARGE_INTEGER zero{};
    if (!makeLinkObjects(ole, objects) ||
        FAILED(objects.stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) ||
        written != bytes.size() || FAILED(objects.stream->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
        FAILED(objects.persist->Load(objects.stream)))
        return std::nullopt;
    // The path as stored, never resolved or searched, so no server and no
    // drive is asked. The item list holds the exact long names; the path
    // beside it may hold them only in the code page (with '?' or look-alikes).
    // https://learn.microsoft.com/windows/win32/api/shobjidl_core/nf-shobjidl_core-ishelllinkw-getidlist
    // https://learn.microsoft.com/windows/win32/api/shlobj_core/nf-shlobj_core-shgetpathfromidlistw
    wchar_t path[MAX_PATH] = L"";
    PIDLIST_ABSOLUTE items = nullptr;
    if (objects.link->GetIDList(&items) == S_OK && items) {
        const bool named = SHGetPathFromIDListW(items, path) && path[0] != L'\0';
        ILFree(items);
        if (named)
            return std::wstring(path);
    }
    // https://learn.microsoft.com/windows/win32/api/shobjidl_core/nf-shobjidl_core-ishelllinkw-getpath
    if (objects.link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH) != S_OK || path[0] == L'\0')
        return std::nullopt;
    return std::wstring(path);
}

std::optional<std::string> shellLinkTarget(const std::string& bytes)
{
    const std::optional<std::wstring> path = linkTargetOf(bytes);
    return path ? std::optional<std::string>(codePagePath(*path)) : std::nullopt;
}
