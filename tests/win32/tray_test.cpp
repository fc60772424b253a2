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
    ASSERT_TRUE(addTrayIcon(TIP)) << "Wine's Explorer has a notification area";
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
    EXPECT_TRUE(addTrayIcon(TIP));
}

TEST_F(Win32Tray, ClicksAndTheKeyboardOnTheIconAskForTheMenuAtItsPoint)
{
    ASSERT_TRUE(addTrayIcon(TIP));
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
    ASSERT_TRUE(addTrayIcon(TIP));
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
