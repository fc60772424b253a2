// The notification area and shell links against Wine's Explorer: the icon
// added, changed and removed (its tooltip is looked at end to end); its callbacks and Explorer's restart as the
// anchor window gets them; the shortcut read back through IShellLinkW.
#include <windows.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace {

constexpr UINT TRAY_CALLBACK = WM_APP + 1;
const std::string TIP = "ZV Velquor \x96 Strg halten zeigt den Ring";
const CLSID SHELL_LINK_CLASS = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

std::vector<UiEvent> eventsUntilQuiet()
{
    std::vector<UiEvent> events;
    for (int i = 0; i < 200; ++i) {
        const UiEvent e = waitEvent(20);
        if (e.kind != UiEventKind::Nothing) {
            events.push_back(e);
            continue;
        }
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            break;
    }
    return events;
}

class Win32Tray : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initPlatform(); }
    static void TearDownTestSuite() { releasePlatform(); }

    void SetUp() override
    {
        openWindow(ANCHOR_WINDOW, WindowKind::Anchor, 0, 0, 0, 0, "", NO_WINDOW);
        openWindow(RING_WINDOW, WindowKind::Ring, 0, -264, 264, 264, "", ANCHOR_WINDOW);
        anchor = windowHandle(ANCHOR_WINDOW);
        ASSERT_NE(anchor, nullptr);
        eventsUntilQuiet();
    }
    void TearDown() override
    {
        removeTrayIcon();
        closeWindow(RING_WINDOW);
        closeWindow(ANCHOR_WINDOW);
        eventsUntilQuiet();
    }

    // What the anchor gets from the notification area for a click.
    std::vector<UiEvent> callback(UINT event, int x, int y)
    {
        SendMessageW(anchor, TRAY_CALLBACK, MAKEWPARAM(static_cast<WORD>(x), static_cast<WORD>(y)),
                     MAKELPARAM(event, 1));
        return eventsUntilQuiet();
    }

    HWND anchor = nullptr;
};

TEST_F(Win32Tray, TheIconIsAddedChangedAndRemoved)
{
    ASSERT_EQ(addTrayIcon(TIP), TrayAdd::Added) << "Wine's Explorer has a notification area";
    NOTIFYICONDATAW same{};
    same.cbSize = sizeof(same);
    same.hWnd = anchor;
    same.uID = 1;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &same)) << "the icon is there once";

    EXPECT_TRUE(showTrayNote("ZV Velquor l\xE4uft", "Strg halten"));
    EXPECT_TRUE(removeTrayIcon());
    EXPECT_FALSE(removeTrayIcon()) << "gone";
    EXPECT_FALSE(showTrayNote("ZV Velquor l\xE4uft", "Strg halten")) << "no icon, no note";
    // Added again after removal, as after a restart of Explorer.
    EXPECT_EQ(addTrayIcon(TIP), TrayAdd::Added);
}

// An add whose answer was lost while it took effect, as at logon: the next
// add is refused while that icon stands, the removal takes it away, and a
// removal of nothing does no harm.
TEST_F(Win32Tray, AnIconThatMayBeThereIsRemovedAndThenAddedAnew)
{
    NOTIFYICONDATAW earlier{};
    earlier.cbSize = sizeof(earlier);
    earlier.hWnd = anchor;
    earlier.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &earlier));
    EXPECT_EQ(addTrayIcon(TIP), TrayAdd::MaybeThere);
    EXPECT_TRUE(removeTrayIcon()) << "the icon of the earlier add";
    EXPECT_FALSE(removeTrayIcon());
    EXPECT_EQ(addTrayIcon(TIP), TrayAdd::Added);
    EXPECT_TRUE(showTrayNote("ZV Velquor l\xE4uft", "Strg halten"));
}

// The icon's menu as the program opens it: on the anchor, which gets the
// icon's callbacks, also while the menu is open.
TEST_F(Win32Tray, TheMenuTellsAnEscAndTheSelectionsThatCameMeanwhileAreLetGo)
{
    ASSERT_EQ(addTrayIcon(TIP), TrayAdd::Added);
    createPopupMenu(TRAY_MENU);
    appendMenuEntry(TRAY_MENU, 3, "Beenden");
    // A stuck menu is closed after a while instead of hanging the test.
    const UINT_PTR guard = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    const LPARAM keySelect = MAKELPARAM(NIN_KEYSELECT, 1);

    // The second selection of one Enter arrives while the menu is open; Esc closes it.
    SetForegroundWindow(anchor);
    PostMessageW(anchor, TRAY_CALLBACK, MAKEWPARAM(5, 5), keySelect);
    PostMessageA(anchor, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(showPopupMenu(TRAY_MENU, ANCHOR_WINDOW, 150, 150));
    dropTraySelections();
    EXPECT_TRUE(eventsUntilQuiet().empty());
    focusTrayIcon();

    // Both selections waiting before the menu opens; a choice closes it.
    SendMessageW(anchor, TRAY_CALLBACK, MAKEWPARAM(5, 5), keySelect);
    SendMessageW(anchor, TRAY_CALLBACK, MAKEWPARAM(5, 5), MAKELPARAM(NIN_SELECT, 1));
    SetForegroundWindow(anchor);
    PostMessageA(anchor, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(anchor, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(showPopupMenu(TRAY_MENU, ANCHOR_WINDOW, 150, 150));
    dropTraySelections();
    const std::vector<UiEvent> chosen = eventsUntilQuiet();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].kind, UiEventKind::MenuEvent);
    EXPECT_EQ(chosen[0].menuId, 3);

    // Closed another way: no Esc; a selection after the menu is kept.
    const UINT_PTR closer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    SetForegroundWindow(anchor);
    EXPECT_FALSE(showPopupMenu(TRAY_MENU, ANCHOR_WINDOW, 150, 150));
    KillTimer(nullptr, closer);
    dropTraySelections();
    const std::vector<UiEvent> later = callback(NIN_KEYSELECT, 5, 5);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].kind, UiEventKind::TrayIconEvent);

    KillTimer(nullptr, guard);
    DestroyMenu(win32::menus[TRAY_MENU]);
    win32::menus.erase(TRAY_MENU);
}

TEST_F(Win32Tray, ClicksAndTheKeyboardOnTheIconAskForTheMenuAtItsPoint)
{
    ASSERT_EQ(addTrayIcon(TIP), TrayAdd::Added);
    for (UINT event : {static_cast<UINT>(WM_CONTEXTMENU), static_cast<UINT>(NIN_SELECT), static_cast<UINT>(NIN_KEYSELECT)}) {
        SCOPED_TRACE(event);
        const std::vector<UiEvent> events = callback(event, -5, 745);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, UiEventKind::TrayIconEvent);
        EXPECT_EQ(events[0].x, -5); // left of the main monitor
        EXPECT_EQ(events[0].y, 745);
    }
    // The plain mouse messages before them ask for nothing.
    for (UINT event : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP})
        EXPECT_TRUE(callback(event, 10, 10).empty()) << event;
    // Nor a click while a box of ours has the ring disabled.
    EnableWindow(windowHandle(RING_WINDOW), FALSE);
    EXPECT_TRUE(callback(WM_CONTEXTMENU, 10, 10).empty());
    EnableWindow(windowHandle(RING_WINDOW), TRUE);
    // The ring window is no owner of the icon.
    SendMessageW(windowHandle(RING_WINDOW), TRAY_CALLBACK, 0, MAKELPARAM(WM_CONTEXTMENU, 1));
    EXPECT_TRUE(eventsUntilQuiet().empty());
}

TEST_F(Win32Tray, ExplorersRestartIsReportedOnce)
{
    ASSERT_EQ(addTrayIcon(TIP), TrayAdd::Added);
    EXPECT_FALSE(trayRestarted());
    SendMessageW(anchor, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    eventsUntilQuiet();
    EXPECT_TRUE(trayRestarted());
    EXPECT_FALSE(trayRestarted());
}

TEST_F(Win32Tray, MenuEntriesAreCheckedAndUnchecked)
{
    createPopupMenu(7);
    appendMenuEntry(7, 100, "Mit Windows starten");
    HMENU menu = win32::menus[7];
    checkMenuEntry(7, 100, true);
    EXPECT_TRUE(GetMenuState(menu, 100 + win32::MENU_ID_OFFSET, MF_BYCOMMAND) & MF_CHECKED);
    checkMenuEntry(7, 100, false);
    EXPECT_FALSE(GetMenuState(menu, 100 + win32::MENU_ID_OFFSET, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(menu);
    win32::menus.erase(7);
}

TEST(Win32ShellLink, AShortcutToThisProgramReadsBackThroughIShellLink)
{
    wchar_t exe[MAX_PATH] = L"";
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    const std::string program = programFile();
    ASSERT_FALSE(program.empty());
    const std::u16string exact = programFileWide();
    EXPECT_EQ(exact, std::u16string(exe, exe + lstrlenW(exe)));
    const std::u16string folder = exact.substr(0, exact.find_last_of(u'\\'));

    const std::optional<std::string> bytes = shellLinkBytes(exact, folder);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->compare(0, 4, std::string("L\0\0\0", 4)), 0) << "a shell link's header";
    EXPECT_EQ(shellLinkTarget(*bytes), program);
    EXPECT_EQ(shellLinkTarget("MZ not a link"), std::nullopt);
    EXPECT_EQ(shellLinkTarget(""), std::nullopt);

    // Written as a file and opened by the shell as any .lnk is.
    wchar_t temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    const std::wstring link = std::wstring(temp) + L"velquor-link-test.lnk";
    char linkA[MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, link.c_str(), -1, linkA, MAX_PATH, nullptr, nullptr);
    ASSERT_TRUE(writeWholeFile(linkA, *bytes));
    IShellLinkW* shellLink = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(SHELL_LINK_CLASS, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                                           reinterpret_cast<void**>(&shellLink))));
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(shellLink->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file))));
    EXPECT_TRUE(SUCCEEDED(file->Load(link.c_str(), STGM_READ)));
    wchar_t target[MAX_PATH] = L"";
    wchar_t working[MAX_PATH] = L"";
    EXPECT_EQ(shellLink->GetPath(target, MAX_PATH, nullptr, 0), S_OK);
    EXPECT_EQ(shellLink->GetWorkingDirectory(working, MAX_PATH), S_OK);
    EXPECT_EQ(lstrcmpiW(target, exe), 0) << "the running exe";
    std::wstring exeFolder(exe);
    exeFolder.erase(exeFolder.find_last_of(L'\\'));
    EXPECT_EQ(lstrcmpiW(working, exeFolder.c_str()), 0) << "its folder";
    file->Release();
    shellLink->Release();
    DeleteFileW(link.c_str());
}

TEST(Win32ShellLink, TheStartupFolderIsTheUsersOwn)
{
    wchar_t expected[MAX_PATH] = L"";
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, expected)));
    char expectedA[MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, expected, -1, expectedA, MAX_PATH, nullptr, nullptr);
    const std::string folder = startupFolder();
    EXPECT_EQ(lstrcmpiA(folder.c_str(), expectedA), 0) << folder;
    EXPECT_NE(folder.back(), '\\');
    EXPECT_TRUE(findEntry(folder).isDirectory);
}

} // namespace
