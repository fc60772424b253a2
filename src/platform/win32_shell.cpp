// The shell and processes on Win32: the user's profile folder, shell icons
// and icon capture, bitmap and icon files read by the system, and starting
// programs and documents.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <new>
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

} // namespace

bool folderReadyForListing(const std::string& folder)
{
    // A server that does not answer holds a listing for many seconds, and so
    // does a drive mapped to one; only local drives are listed.
    // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getdrivetypea
    if (folder.size() < 3 || folder[1] != ':' || folder[2] != '\\')
        return false;
    const std::string root = folder.substr(0, 3);
    const UINT type = GetDriveTypeA(root.c_str());
    if (type == DRIVE_FIXED || type == DRIVE_RAMDISK)
        return true;
    if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM)
        return false;
    // A drive without its medium answers at once that it is not ready.
    QuietErrors quiet;
    return GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0) != FALSE;
}

std::optional<std::vector<FolderEntry>> listFolderEntries(const std::string& folder, std::size_t limit)
{
    // Read by the W function: an A name of a file whose letters the code page
    // lacks is a best-fit look-alike that names another file or none.
    QuietErrors quiet;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((wideFromCodePage(folder) + L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::vector<FolderEntry>> entries;
    try {
        entries.emplace();
        do {
            const std::wstring wide = found.cFileName;
            if (wide == L"." || wide == L"..")
                continue;
            // FindExInfoBasic leaves the short name out; asked for by path when needed.
            std::optional<std::string> name = inCodePage(wide);
            if (!name) {
                const std::string shortPath = codePagePath(wideFromCodePage(folder) + wide);
                const std::size_t slash = shortPath.rfind('\\');
                if (shortPath.empty() || slash == std::string::npos)
                    continue;
                name = shortPath.substr(slash + 1);
            }
            const DWORD attributes = found.dwFileAttributes;
            entries->push_back({*name, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0});
        } while (entries->size() < limit && FindNextFileW(search, &found));
    } catch (const std::bad_alloc&) {
        entries.reset();
    }
    FindClose(search);
    return entries;
}

int compareNamesLogically(const std::string& a, const std::string& b)
{
    // Explorer's own order of names.
    // https://learn.microsoft.com/windows/win32/api/shlwapi/nf-shlwapi-strcmplogicalw
    return StrCmpLogicalW(wideFromCodePage(a).c_str(), wideFromCodePage(b).c_str());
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

bool runShellExecute(SHELLEXECUTEINFOA& execute)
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
    const bool started = ShellExecuteExA(&execute) != FALSE;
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
    return runShellExecute(execute);
}

bool openFolder(const std::string& folder)
{
    // Through the shell, not explorer.exe's own command line, which splits at
    // commas and '=' ("D:\Kunden\Meier, Hans\").
    SHELLEXECUTEINFOA execute = shellExecuteInfo("open", folder, "", "");
    return runShellExecute(execute);
}
