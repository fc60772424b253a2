// The monitors, the foreground window and the one-copy mark against the
// system's own answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "app/full_screen.h"
#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace {

struct Desktop {
    ScreenRect all;     // every monitor
    ScreenRect primary; // the primary monitor
};

// The desktop as the test's surroundings make it, found without the calls the
// code makes: under Wine the one virtual desktop of the size that the prefix
// names (tools/wine-env.sh), on Windows the monitors as EnumDisplayMonitors
// lists them.
Desktop expectedDesktop()
{
    char size[64] = "";
    DWORD length = sizeof(size);
    int width = 0;
    int height = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, "Software\\Wine\\Explorer\\Desktops", "Default", RRF_RT_REG_SZ, nullptr,
                     size, &length) == ERROR_SUCCESS &&
        std::sscanf(size, "%dx%d", &width, &height) == 2)
        return {{0, 0, width, height}, {0, 0, width, height}};
    Desktop desktop;
    RECT all{};
    std::pair<RECT*, Desktop*> found(&all, &desktop);
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT area, LPARAM found) -> BOOL {
            auto* d = reinterpret_cast<std::pair<RECT*, Desktop*>*>(found);
            UnionRect(d->first, d->first, area);
            MONITORINFO info{};
            info.cbSize = sizeof info;
            if (GetMonitorInfoA(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY))
                d->second->primary = {area->left, area->top, area->right - area->left, area->bottom - area->top};
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    desktop.all = {all.left, all.top, all.right - all.left, all.bottom - all.top};
    return desktop;
}

class Win32Screen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initPlatform(); }
    static void TearDownTestSuite() { releasePlatform(); }

    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        pump();
    }

    static void pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    // A window of another kind than the program's, brought to the front.
    HWND show(DWORD style, const RECT& r, int how)
    {
        window = CreateWindowExW(0, win32::WINDOW_CLASS, L"test", style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ShowWindow(window, how);
        SetForegroundWindow(window);
        pump();
        return window;
    }

    HWND window = nullptr;
};

void expectRect(const ScreenRect& actual, const ScreenRect& expected)
{
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
}

TEST_F(Win32Screen, VirtualScreenHoldsEveryMonitor) { expectRect(virtualScreen(), expectedDesktop().all); }

TEST_F(Win32Screen, ABorderlessWindowOverItsMonitorIsAFullScreenProgram)
{
    const ScreenRect primary = expectedDesktop().primary;
    const RECT area{primary.left, primary.top, primary.left + primary.width, primary.top + primary.height};
    HWND hwnd = show(WS_POPUP, area, SW_SHOW);
    ASSERT_EQ(GetForegroundWindow(), hwnd);

    ForegroundFacts facts = foregroundFacts();
    EXPECT_TRUE(facts.exists);
    EXPECT_FALSE(facts.shell);
    EXPECT_TRUE(facts.own); // this test is the window's process
    EXPECT_FALSE(facts.zoomed);
    EXPECT_FALSE(facts.captioned);
    expectRect(facts.window, primary);
    expectRect(facts.monitor, primary);
    EXPECT_FALSE(isFullScreenProgram(facts));
    facts.own = false; // as another program's window
    EXPECT_TRUE(isFullScreenProgram(facts));

    // Smaller than its monitor: ordinary work.
    SetWindowPos(hwnd, nullptr, 10, 10, 300, 200, SWP_NOZORDER);
    facts = foregroundFacts();
    expectRect(facts.window, {10, 10, 300, 200});
    expectRect(facts.monitor, primary);
    facts.own = false;
    EXPECT_FALSE(isFullScreenProgram(facts));
}

TEST_F(Win32Screen, AMaximisedWindowIsZoomedAndCaptioned)
{
    const ScreenRect primary = expectedDesktop().primary;
    HWND hwnd = show(WS_OVERLAPPEDWINDOW, RECT{50, 50, 450, 350}, SW_SHOWMAXIMIZED);
    ASSERT_EQ(GetForegroundWindow(), hwnd);

    ForegroundFacts facts = foregroundFacts();
    EXPECT_TRUE(facts.zoomed);
    EXPECT_TRUE(facts.captioned);
    // Maximised, its frame reaches past the edges of its monitor.
    EXPECT_LE(facts.window.left, primary.left);
    EXPECT_GE(facts.window.left + facts.window.width, primary.left + primary.width);
    EXPECT_LE(facts.window.top, primary.top);
    expectRect(facts.monitor, primary);
    facts.own = false;
    EXPECT_FALSE(isFullScreenProgram(facts));
}

TEST_F(Win32Screen, DisplayChangesAreReportedOnceToTheLoop)
{
    HWND hwnd = show(WS_POPUP, RECT{0, 0, 10, 10}, SW_SHOWNOACTIVATE);
    displayChanged();
    EXPECT_FALSE(displayChanged());
    SendMessageA(hwnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_TRUE(displayChanged());
    EXPECT_FALSE(displayChanged());
}

TEST(Win32SingleCopy, TheFirstClaimWinsAndTheMarkIsInTheSessionNamespace)
{
    // A copy running elevated holds a mark whose security refuses this one:
    // here a mark that grants nobody anything.
    SECURITY_DESCRIPTOR refusing{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&refusing, SECURITY_DESCRIPTOR_REVISION));
    ACL emptyList{};
    ASSERT_TRUE(InitializeAcl(&emptyList, sizeof(emptyList), ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&refusing, TRUE, &emptyList, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), &refusing, FALSE};
    HANDLE elevated = CreateMutexA(&attributes, FALSE, "Local\\velquor_ZV");
    ASSERT_NE(elevated, nullptr);
    EXPECT_FALSE(claimSingleCopy()) << "a mark that cannot be opened is another copy's";
    CloseHandle(elevated);

    EXPECT_TRUE(claimSingleCopy());
    EXPECT_FALSE(claimSingleCopy());
    EXPECT_FALSE(claimSingleCopy());
    HANDLE mark = OpenMutexA(SYNCHRONIZE, FALSE, "Local\\velquor_ZV");
    EXPECT_NE(mark, nullptr);
    if (mark)
        CloseHandle(mark);
}

} // namespace
