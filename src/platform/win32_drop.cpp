// Drag and drop on Win32: files dropped on the ring's picture controls
// through the shell's file-drop message, which needs neither COM nor OLE,
// and copying into a folder with the shell's own file operation.
#include <windows.h>
#include <shellapi.h>

#include <new>

#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace win32 {

void acceptDrops(HWND control) { DragAcceptFiles(control, TRUE); }

void takeDrop(HWND control, int number, HDROP drop)
{
    // A box or a chooser disables the ring, and a popup menu puts the thread
    // in menu mode: a drop while one of them is open is let go.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    const bool inMenu = GetGUIThreadInfo(GetCurrentThreadId(), &thread) && (thread.flags & GUI_INMENUMODE);
    const bool modal = inMenu || !IsWindowEnabled(GetAncestor(control, GA_ROOT));
    POINT point{};
    if (DragQueryPoint(drop, &point) && !modal) {
        UiEvent e;
        e.kind = UiEventKind::DropEvent;
        e.control = number;
        // Read wide: the "A" function converts with best fit, so "Łodz.txt"
        // would arrive as "Lodz.txt", another file. A name the code page
        // cannot hold goes by its short name, or arrives with '?'.
        // https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-widechartomultibyte
        try {
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
                e.paths.push_back(codePagePath(path));
            }
            pendingEvents.push_back(std::move(e));
        } catch (const std::bad_alloc&) {
        }
    }
    DragFinish(drop);
}

} // namespace win32

void copyIntoFolder(const std::vector<std::string>& items, const std::string& folder)
{
    // The system's A function converts by the code page likewise.
    copyIntoFolder(items, widePath(folder));
}

void copyIntoFolder(const std::vector<std::string>& items, const std::u16string& folder)
{
    // A folder-ring entry's folder by its exact name, the items as dropped:
    // SHFileOperationW takes both as UTF-16, each name and the list ending in
    // a zero. The ring is out of sight and disabled as for a box while the
    // operation asks or shows progress. Its windows belong to the hidden
    // anchor, which takes the foreground for them (the drop went to velquor),
    // and the keyboard goes back afterwards.
    // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shfileoperationw
    std::wstring from;
    for (const std::string& item : items)
        from.append(wideFromCodePage(item)).push_back(L'\0');
    std::wstring to(folder.begin(), folder.end());
    to.push_back(L'\0');
    HWND ring = windowHandle(RING_WINDOW);
    HWND anchor = windowHandle(ANCHOR_WINDOW);
    HWND before = GetForegroundWindow();
    const bool wasEnabled = ring && !EnableWindow(ring, FALSE);
    SetForegroundWindow(anchor);
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = anchor;
    operation.wFunc = FO_COPY;
    operation.pFrom = from.c_str();
    operation.pTo = to.c_str();
    operation.fFlags = FOF_ALLOWUNDO;
    SHFileOperationW(&operation);
    if (wasEnabled)
        EnableWindow(ring, TRUE);
    win32::returnForeground(before);
}
