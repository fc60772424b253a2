// The shell and processes on Win32: the user's profile folder, shell icons
// and icon capture, bitmap and icon files read by the system, and starting
// programs and documents.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

using namespace win32;

namespace {

// The latest start, watched while velquor holds the foreground for it.
struct StartWatch {
    HANDLE process = nullptr; // none when the shell handed the start to a running program
    bool ended = false;
    // Other programs' windows as they lay at the start, top first.
    std::vector<HWND> windows;
};
StartWatch watch;

// The window that gets the keyboard back at the first key; none when no
// start holds the foreground.
HWND keyboardReturn = nullptr;

// A window of another program that a start may bring to the front: shown,
// not minimised, not a tool window, and not always-on-top (the taskbar,
// notifications and the like come and go on their own).
bool mayComeToFront(HWND hwnd)
{
    const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    return IsWindowVisible(hwnd) && !IsIconic(hwnd) && !(exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST)) &&
           !isOurWindow(hwnd);
}

// Those windows in z-order, top first. GetWindow may meet windows destroyed
// meanwhile, so the walk is bounded.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-getwindow
std::vector<HWND> frontWindows()
{
    std::vector<HWND> found;
    int left = 100000;
    for (HWND hwnd = GetTopWindow(nullptr); hwnd && left > 0; hwnd = GetWindow(hwnd, GW_HWNDNEXT), --left)
        if (mayComeToFront(hwnd))
            found.push_back(hwnd);
    return found;
}

// Taken before the start is asked for: the shell may hand it to a running
// program whose window is up before ShellExecuteEx returns.
void beginWatch()
{
    if (watch.process)
        CloseHandle(watch.process);
    watch = StartWatch{};
    try {
        watch.windows = frontWindows();
    } catch (const std::bad_alloc&) {
        watch.windows.clear();
    }
}

// The highest window that is new since the start or now lies above one that
// lay above it then: a started program's window, or the one a running
// program opened or raised for the start the shell handed to it.
HWND arrivedWindow()
{
    const std::vector<HWND> now = frontWindows();
    for (std::size_t i = 0; i < now.size(); ++i) {
        const auto was = std::find(watch.windows.begin(), watch.windows.end(), now[i]);
        if (was == watch.windows.end())
            return now[i];
        for (std::size_t j = i + 1; j < now.size(); ++j)
            if (std::find(watch.windows.begin(), was, now[j]) != was)
                return now[i];
    }
    return nullptr;
}

bool isKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// The held Ctrl repeats to the window in front; it is no typing.
bool isCtrlKey(WPARAM key) { return key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL; }

// The key as SendInput makes it again: the same key, scan code and extended
// flag, pressed or released.
// https://learn.microsoft.com/windows/win32/inputdev/wm-keydown
INPUT keyInput(UINT message, WPARAM key, LPARAM lParam)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(key);
    input.ki.wScan = static_cast<WORD>((lParam >> 16) & 0xFF);
    input.ki.dwFlags = ((lParam >> 24) & 1 ? KEYEVENTF_EXTENDEDKEY : 0) |
                       (message == WM_KEYUP || message == WM_SYSKEYUP ? KEYEVENTF_KEYUP : 0);
    return input;
}

} // namespace

namespace win32 {

bool passKeyOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!keyboardReturn || !isKeyMessage(message) || isCtrlKey(wParam) || wParam == VK_PACKET)
        return false;
    HWND to = std::exchange(keyboardReturn, nullptr);
    // The keys typed behind it wait in the queue: they go on too, in order.
    std::vector<INPUT> keys{keyInput(message, wParam, lParam)};
    MSG queued;
    while (PeekMessageW(&queued, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        if (isKeyMessage(queued.message) && !isCtrlKey(queued.wParam) && queued.wParam != VK_PACKET)
            keys.push_back(keyInput(queued.message, queued.wParam, queued.lParam));
    // velquor is the foreground process and may hand the foreground on.
    // Windows switches at once; Wine hands it to another thread a moment
    // later, and a key sent before that would come back here.
    returnForeground(to);
    for (int wait = 0; wait < 40 && GetForegroundWindow() != to; ++wait)
        Sleep(5);
    // Input made again goes to the foreground window's thread, like typing.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-sendinput
    if (GetForegroundWindow() == to)
        SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    return true;
}

} // namespace win32

bool takeForeground()
{
    // Allowed while velquor received the last input: called at a click's
    // release before anything else, or right after a drop. The anchor is never shown: while it
    // holds the foreground nothing of velquor shows, and keys go on to the
    // window the user had (passKeyOn). The answer says whether it worked.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setforegroundwindow
    return SetForegroundWindow(windowHandle(ANCHOR_WINDOW)) != FALSE;
}

StartView startView()
{
    StartView view;
    HWND front = GetForegroundWindow();
    view.foregroundOurs = !front || isOurWindow(front);
    if (watch.process && WaitForSingleObject(watch.process, 0) == WAIT_OBJECT_0) {
        CloseHandle(watch.process);
        watch.process = nullptr;
        watch.ended = true;
    }
    view.ended = watch.ended;
    try {
        view.arrived = reinterpret_cast<ForegroundHandle>(arrivedWindow());
    } catch (const std::bad_alloc&) {
        view.arrived = 0;
    }
    return view;
}

bool bringToFront(ForegroundHandle window)
{
    // As the foreground process velquor may give the foreground to any
    // window; no permission is left behind for later input to cancel.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setforegroundwindow
    HWND hwnd = reinterpret_cast<HWND>(window);
    return IsWindow(hwnd) && SetForegroundWindow(hwnd) != FALSE;
}

void returnKeyboardAtKey(ForegroundHandle window) { keyboardReturn = reinterpret_cast<HWND>(window); }

std::optional<Picture> captureIcon(HICON icon)
{
    ICONINFO info;
    if (!GetIconInfo(icon, &info)) {
        DestroyIcon(icon);
        return std::nullopt;
    }
    HBITMAP canvas = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    // Every handle goes, also when memory runs out half-way.
    auto release = [&] {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (canvas)
            DeleteObject(canvas);
        DestroyIcon(icon);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
    };
    try {
        const int width = 2 * static_cast<int>(info.xHotspot);
        const int height = 2 * static_cast<int>(info.yHotspot);
        Picture picture = makePicture(width, height, false);
        std::fill(picture.pixels.begin(), picture.pixels.end(), KEY_LEVEL);
        void* bits = nullptr;
        canvas = width > 0 && height > 0 ? createDib(width, height, &bits) : nullptr;
        if (canvas) {
            const std::size_t count = static_cast<std::size_t>(width) * height;
            auto* pixels = static_cast<std::uint8_t*>(bits);
            for (std::size_t i = 0; i < count; ++i) {
                pixels[i * 4] = KEY_LEVEL;
                pixels[i * 4 + 1] = KEY_LEVEL;
                pixels[i * 4 + 2] = KEY_LEVEL;
                pixels[i * 4 + 3] = 0;
            }
            dc = CreateCompatibleDC(nullptr);
            old = SelectObject(dc, canvas);
            DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
            GdiFlush();
            picture = rgbPictureFromBgrx(pixels, width, height);
        }
        release();
        return picture;
    } catch (...) {
        release();
        throw;
    }
}

namespace {

// The text in the system's code page; nullopt when a character has no place there.
std::optional<std::string> inCodePage(const std::wstring& wide)
{
    // With UTF-8 as the code page everything fits, and the check is not allowed.
    // https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-widechartomultibyte
    const bool utf8 = GetACP() == CP_UTF8;
    BOOL lossy = FALSE;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, nullptr, 0, nullptr, utf8 ? nullptr : &lossy);
    if (size <= 0 || lossy)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size) - 1);
    return text;
}

} // namespace

std::string codePagePath(const std::wstring& path)
{
    if (std::optional<std::string> text = inCodePage(path))
        return *text;
    // A name with letters outside the code page: its short name is plain
    // ASCII, where the volume keeps short names.
    // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getshortpathnamew
    wchar_t shortPath[MAX_PATH] = L"";
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        if (std::optional<std::string> text = inCodePage(shortPath))
            return *text;
    // Never a look-alike ("Ł" as "L", a fullwidth quote as '"'): without best
    // fit each such letter becomes '?', which no file name contains.
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, "?", nullptr);
    if (size <= 0)
        return "?";
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, text.data(), size, "?", nullptr);
    text.resize(static_cast<std::size_t>(size) - 1);
    return text;
}

std::wstring wideFromCodePage(const std::string& text)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size) - 1);
    return wide;
}

namespace {

// Critical-error boxes ("There is no disk in the drive") are not shown for
// calls on this thread while it lives; the old mode comes back after.
// https://learn.microsoft.com/windows/win32/api/errhandlingapi/nf-errhandlingapi-setthreaderrormode
struct QuietErrors {
    DWORD old = 0;
    QuietErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old); }
    ~QuietErrors() { SetThreadErrorMode(old, nullptr); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

// Contents that are not on this machine: reading them downloads them from a
// cloud provider or waits for offline storage.
// The values are Microsoft's; the MinGW headers lack the two recall ones.
// https://learn.microsoft.com/windows/win32/fileio/file-attribute-constants
constexpr DWORD RECALL_ON_OPEN = 0x00040000;        // FILE_ATTRIBUTE_RECALL_ON_OPEN
constexpr DWORD RECALL_ON_DATA_ACCESS = 0x00400000; // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
constexpr DWORD REMOTE_ATTRIBUTES = RECALL_ON_DATA_ACCESS | RECALL_ON_OPEN | FILE_ATTRIBUTE_OFFLINE;

// A shortcut file's bytes, opened by its exact name; nullopt when it cannot
// be read or is far larger than any link.
std::optional<std::string> readLinkFile(const std::wstring& path)
{
    // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-createfilew
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> bytes;
    LARGE_INTEGER size{};
    DWORD read = 0;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= 1024 * 1024) {
        bytes.emplace(static_cast<std::size_t>(size.QuadPart), '\0');
        if (!ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) || read != bytes->size())
            bytes.reset();
    }
    CloseHandle(file);
    return bytes;
}

} // namespace

std::u16string widePath(const std::string& path) { return u16Of(wideFromCodePage(path)); }

bool folderReadyForListing(const std::u16string& folder)
{
    // A server that does not answer holds a listing for many seconds, and so
    // does a drive mapped to one; only local drives are listed.
    // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getdrivetypew
    if (folder.size() < 3 || folder[1] != u':' || folder[2] != u'\\')
        return false;
    const std::wstring root = wideOf(folder.substr(0, 3));
    const UINT type = GetDriveTypeW(root.c_str());
    if (type == DRIVE_FIXED || type == DRIVE_RAMDISK)
        return true;
    if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM)
        return false;
    // A drive without its medium answers at once that it is not ready.
    QuietErrors quiet;
    return GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0) != FALSE;
}

std::optional<std::vector<FolderEntry>> listFolderEntries(const std::u16string& folder, std::size_t limit)
{
    // The names exactly as the volume holds them: an A name of a file whose
    // letters the code page lacks is a look-alike or holds '?', and a volume
    // without short names has nothing else to offer.
    // The pattern is the folder and "*" alone: a path holding a wildcard
    // (a '?' that stood for a letter the code page lacks) would list another folder.
    // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-findfirstfileexw
    if (folder.find_first_of(u"*?") != std::u16string::npos)
        return std::nullopt;
    QuietErrors quiet;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((wideOf(folder) + L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::vector<FolderEntry>> entries;
    try {
        entries.emplace();
        do {
            const std::u16string name = u16Of(found.cFileName);
            if (name == u"." || name == u"..")
                continue;
            // The listing's attributes say where the contents are, without
            // touching them: online-only files are downloaded when read. A
            // reparse point's tag comes with it; junctions and symbolic links
            // are name surrogates, cloud placeholders are not.
            // https://learn.microsoft.com/windows/win32/fileio/file-attribute-constants
            // https://learn.microsoft.com/windows/win32/api/minwinbase/ns-minwinbase-win32_find_dataw
            const DWORD attributes = found.dwFileAttributes;
            const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            entries->push_back({name, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0,
                                (attributes & REMOTE_ATTRIBUTES) != 0, reparse,
                                reparse && IsReparseTagNameSurrogate(found.dwReserved0) != 0});
        } while (entries->size() < limit && FindNextFileW(search, &found));
    } catch (const std::bad_alloc&) {
        entries.reset();
    }
    FindClose(search);
    return entries;
}

int compareNamesLogically(const std::u16string& a, const std::u16string& b)
{
    // Explorer's own order of names.
    // https://learn.microsoft.com/windows/win32/api/shlwapi/nf-shlwapi-strcmplogicalw
    return StrCmpLogicalW(wideOf(a).c_str(), wideOf(b).c_str());
}

bool shortcutTargetIsLocal(const std::u16string& link)
{
    QuietErrors quiet;
    const std::optional<std::string> bytes = readLinkFile(wideOf(link));
    const std::optional<std::wstring> stored = bytes ? linkTargetOf(*bytes) : std::nullopt;
    if (!stored)
        return false;
    // Links to programs often keep "%ProgramFiles%\..." as they were made.
    // https://learn.microsoft.com/windows/win32/api/processenv/nf-processenv-expandenvironmentstringsw
    std::wstring target(32768, L'\0');
    const DWORD length = ExpandEnvironmentStringsW(stored->c_str(), target.data(), static_cast<DWORD>(target.size()));
    if (length == 0 || length > target.size())
        return false;
    target.resize(length - 1);
    // The shell reads a shortcut's icon from its target: only a local fixed
    // drive answers at once.
    // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getdrivetypew
    if (target.size() < 3 || target[1] != L':' || target[2] != L'\\')
        return false;
    const UINT type = GetDriveTypeW(target.substr(0, 3).c_str());
    if (type != DRIVE_FIXED && type != DRIVE_RAMDISK)
        return false;
    // A junction or symbolic link on the way can lead to a server, and an
    // online-only folder or file is downloaded when its icon is read. Each
    // step is looked at before the next is entered; the attributes of a link
    // are its own, never its target's.
    // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getfileattributesw
    for (std::size_t end = 3; end < target.size();) {
        std::size_t next = target.find(L'\\', end);
        if (next == std::wstring::npos)
            next = target.size();
        const DWORD attributes = GetFileAttributesW(target.substr(0, next).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (REMOTE_ATTRIBUTES | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            return false;
        end = next + 1;
    }
    return true;
}

EntryKind entryKind(const std::u16string& path)
{
    // By the exact name, never a search pattern.
    // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getfileattributesw
    QuietErrors quiet;
    const DWORD attributes = GetFileAttributesW(wideOf(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::Gone;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::File;
}

std::string shellProfileFolder()
{
    using LocationFunction = HRESULT(WINAPI*)(HWND, int, PIDLIST_ABSOLUTE*);
    using PathFunction = BOOL(WINAPI*)(PCIDLIST_ABSOLUTE, LPWSTR);
    using MallocFunction = HRESULT(WINAPI*)(IMalloc**);
    constexpr int PROFILE_FOLDER = 40; // CSIDL_PROFILE
    HMODULE shell = loadSystemLibrary("shell32.dll");
    if (!shell)
        return "";
    auto location = procAddress<LocationFunction>(shell, "SHGetSpecialFolderLocation");
    auto pathOf = procAddress<PathFunction>(shell, "SHGetPathFromIDListW");
    auto shellMalloc = procAddress<MallocFunction>(shell, "SHGetMalloc");
    std::string folder;
    IMalloc* allocator = nullptr;
    if (location && pathOf && shellMalloc && SUCCEEDED(shellMalloc(&allocator)) && allocator) {
        PIDLIST_ABSOLUTE item = nullptr;
        if (SUCCEEDED(location(nullptr, PROFILE_FOLDER, &item)) && item) {
            wchar_t path[MAX_PATH] = L"";
            if (pathOf(item, path))
                folder = codePagePath(path);
            // A folder the code page cannot name is no folder to keep data in.
            if (folder.find('?') != std::string::npos)
                folder.clear();
            allocator->Free(item);
        }
        allocator->Release();
    }
    FreeLibrary(shell);
    return folder;
}

std::optional<Picture> shellIconPicture(const std::string& path)
{
    // The shell's icon handlers are COM objects.
    // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shgetfileinfoa
    initialiseCom();
    SHFILEINFOA info{};
    SHGetFileInfoA(path.c_str(), 0, &info, sizeof(info), SHGFI_ICON);
    if (!info.hIcon)
        return std::nullopt;
    return captureIcon(info.hIcon);
}

std::optional<Picture> typeIconPicture(const std::string& name)
{
    // With SHGFI_USEFILEATTRIBUTES the shell acts as if a normal file of this
    // name existed: no disk access, and no parse of a folder of thousands.
    // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shgetfileinfoa
    initialiseCom();
    SHFILEINFOA info{};
    SHGetFileInfoA(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), SHGFI_ICON | SHGFI_USEFILEATTRIBUTES);
    if (!info.hIcon)
        return std::nullopt;
    return captureIcon(info.hIcon);
}

namespace {

// A batch of icons asked on a thread of its own; whoever is last to let go
// of it (the asking thread at its deadline, or the worker) frees it.
struct IconBatch {
    std::mutex lock;
    std::condition_variable progress;
    std::vector<std::wstring> paths;
    std::vector<HICON> icons; // in the order of paths, as far as asked
    bool abandoned = false;   // the asker went on: later icons are destroyed
};

void askIcons(std::shared_ptr<IconBatch> batch)
{
    // The shell's icon handlers are COM objects and want an apartment on
    // this thread; a removable drive that lost its medium since the listing
    // raises no box here either.
    // https://learn.microsoft.com/windows/win32/api/combaseapi/nf-combaseapi-coinitializeex
    // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shgetfileinfow
    using InitialiseFunction = HRESULT(WINAPI*)(LPVOID, DWORD);
    using UninitialiseFunction = void(WINAPI*)();
    HMODULE ole32 = loadSystemLibrary("ole32.dll");
    auto initialise = ole32 ? procAddress<InitialiseFunction>(ole32, "CoInitializeEx") : nullptr;
    auto uninitialise = ole32 ? procAddress<UninitialiseFunction>(ole32, "CoUninitialize") : nullptr;
    const bool com =
        initialise && uninitialise && SUCCEEDED(initialise(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    {
        QuietErrors quiet;
        for (const std::wstring& path : batch->paths) {
            SHFILEINFOW info{};
            SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_ICON);
            std::lock_guard<std::mutex> hold(batch->lock);
            if (batch->abandoned) {
                if (info.hIcon)
                    DestroyIcon(info.hIcon);
                continue;
            }
            batch->icons.push_back(info.hIcon);
            batch->progress.notify_one();
        }
    }
    if (com)
        uninitialise();
    if (ole32)
        FreeLibrary(ole32);
}

} // namespace

std::vector<EntryIcon> shellIconPictures(const std::vector<std::u16string>& paths, int deadlineMs)
{
    std::vector<EntryIcon> found(paths.size());
    if (paths.empty())
        return found;
    auto batch = std::make_shared<IconBatch>();
    for (const std::u16string& path : paths)
        batch->paths.push_back(wideOf(path));
    // An icon handle may be drawn by any thread of the process: the worker
    // only asks, the pictures are drawn here.
    try {
        std::thread(askIcons, batch).detach();
    } catch (const std::system_error&) {
        return found; // no thread: every icon late, the type's stands in
    }
    std::vector<HICON> icons;
    {
        std::unique_lock<std::mutex> hold(batch->lock);
        batch->progress.wait_for(hold, std::chrono::milliseconds(deadlineMs),
                                 [&] { return batch->icons.size() == batch->paths.size(); });
        icons = batch->icons;
        batch->abandoned = true;
    }
    for (std::size_t i = 0; i < icons.size(); ++i) {
        found[i].inTime = true;
        try {
            if (icons[i])
                found[i].picture = captureIcon(icons[i]);
        } catch (...) {
            // captureIcon released its own; the others go too.
            for (std::size_t k = i + 1; k < icons.size(); ++k)
                if (icons[k])
                    DestroyIcon(icons[k]);
            throw;
        }
    }
    return found;
}

std::optional<Picture> typeIconPicture(const std::u16string& name, bool isFolder)
{
    // SHGFI_USEFILEATTRIBUTES: the shell goes by the name and the attributes
    // given, and never touches the entry.
    // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shgetfileinfow
    initialiseCom();
    SHFILEINFOW info{};
    SHGetFileInfoW(wideOf(name).c_str(), isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info,
                   sizeof(info), SHGFI_ICON | SHGFI_USEFILEATTRIBUTES);
    if (!info.hIcon)
        return std::nullopt;
    return captureIcon(info.hIcon);
}

std::optional<Picture> loadSystemPicture(const std::string& path)
{
    const std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    if (bytes->compare(0, 2, "BM") == 0) {
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        if (!bitmap)
            return std::nullopt;
        BITMAP shape{};
        GetObjectA(bitmap, sizeof(shape), &shape);
        const int width = shape.bmWidth;
        const int height = std::abs(shape.bmHeight);
        std::optional<Picture> picture;
        if (width > 0 && height > 0 && width <= MAX_PICTURE_SIDE && height <= MAX_PICTURE_SIDE) {
            BITMAPINFO request{};
            request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            request.bmiHeader.biWidth = width;
            request.bmiHeader.biHeight = -height;
            request.bmiHeader.biPlanes = 1;
            request.bmiHeader.biBitCount = 32;
            request.bmiHeader.biCompression = BI_RGB;
            HDC dc = CreateCompatibleDC(nullptr);
            try {
                std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) * height * 4);
                if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bgrx.data(), &request, DIB_RGB_COLORS) ==
                    height)
                    picture = rgbPictureFromBgrx(bgrx.data(), width, height);
            } catch (const std::bad_alloc&) {
                picture.reset();
            }
            DeleteDC(dc);
        }
        DeleteObject(bitmap);
        return picture;
    }
    if (bytes->compare(0, 4, std::string("\0\0\1\0", 4)) == 0) {
        HICON icon = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
        if (!icon)
            return std::nullopt;
        // Out of memory the icon reads as unreadable.
        try {
            return captureIcon(icon);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool createProcess(const std::string& commandLine, const std::string& workingFolder)
{
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    beginWatch();
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process))
        return false;
    CloseHandle(process.hThread);
    watch.process = process.hProcess;
    return true;
}

SHELLEXECUTEINFOA shellExecuteInfo(const char* verb, const std::string& file, const std::string& parameter,
                                   const std::string& folder)
{
    // Without SEE_MASK_FLAG_NO_UI the shell offers its own help for a document
    // without a program or a broken shortcut, as a user clicking it expects.
    SHELLEXECUTEINFOA execute{};
    execute.cbSize = sizeof(execute);
    execute.fMask = SEE_MASK_NOCLOSEPROCESS;
    execute.hwnd = nullptr;
    execute.lpVerb = verb;
    execute.lpFile = file.c_str();
    execute.lpParameters = parameter.c_str();
    execute.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    execute.nShow = SW_SHOWNORMAL;
    return execute;
}

namespace {

// ShellExecuteExA or ShellExecuteExW with what they share.
template <typename Info>
bool runShellExecute(Info& execute, BOOL(WINAPI* shellExecuteEx)(Info*))
{
    // The shell may hand the document to a COM handler.
    // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shellexecuteexa
    initialiseCom();
    beginWatch();
    // The shell's boxes (a broken shortcut, the warning for a downloaded
    // file) get an owner above the topmost ring: an unowned box would open
    // under it. The loop waits for the call, so no window of velquor takes
    // clicks meanwhile (a disabled window gets no mouse input).
    // https://learn.microsoft.com/windows/win32/winmsg/window-features#owned-windows
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-enablewindow
    HWND ring = shownRing();
    execute.hwnd = ring ? ring : windowHandle(ANCHOR_WINDOW);
    const std::vector<HWND> disabled = disableOurWindows(nullptr);
    const bool started = shellExecuteEx(&execute) != FALSE;
    enableWindows(disabled);
    if (!started)
        return false;
    // No process when a running program took the start (DDE, COM).
    watch.process = execute.hProcess;
    return true;
}

} // namespace

bool shellExecute(const std::string& file, const std::string& parameter, const std::string& folder)
{
    SHELLEXECUTEINFOA execute = shellExecuteInfo(nullptr, file, parameter, folder);
    return runShellExecute(execute, ShellExecuteExA);
}

bool openFolder(const std::string& folder)
{
    // Through the shell, not explorer.exe's own command line, which splits at
    // commas and '=' ("D:\Kunden\Meier, Hans\").
    SHELLEXECUTEINFOA execute = shellExecuteInfo("open", folder, "", "");
    return runShellExecute(execute, ShellExecuteExA);
}

// Folder-ring entries go by their exact names, through the wide functions:
// an A path may hold '?' or a look-alike for a letter the code page lacks
// and so name another file or none.
bool createProcess(const std::u16string& commandLine, const std::u16string& workingFolder)
{
    // CreateProcessW may write into the command line.
    // https://learn.microsoft.com/windows/win32/api/processthreadsapi/nf-processthreadsapi-createprocessw
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    const std::wstring folder = wideOf(workingFolder);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    beginWatch();
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return false;
    CloseHandle(process.hThread);
    watch.process = process.hProcess;
    return true;
}

namespace {

bool runShellExecute(const wchar_t* verb, const std::u16string& file, const std::u16string& parameter,
                     const std::u16string& folder)
{
    // As the A start: the shell's own help for a broken shortcut stays
    // (no SEE_MASK_FLAG_NO_UI).
    // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shellexecuteexw
    const std::wstring wideFile = wideOf(file);
    const std::wstring wideParameter = wideOf(parameter);
    const std::wstring wideFolder = wideOf(folder);
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof(execute);
    execute.fMask = SEE_MASK_NOCLOSEPROCESS;
    execute.lpVerb = verb;
    execute.lpFile = wideFile.c_str();
    execute.lpParameters = wideParameter.c_str();
    execute.lpDirectory = wideFolder.empty() ? nullptr : wideFolder.c_str();
    execute.nShow = SW_SHOWNORMAL;
    return runShellExecute(execute, ShellExecuteExW);
}

} // namespace

bool shellExecute(const std::u16string& file, const std::u16string& parameter, const std::u16string& folder)
{
    return runShellExecute(nullptr, file, parameter, folder);
}

bool openFolder(const std::u16string& folder) { return runShellExecute(L"open", folder, u"", u""); }
