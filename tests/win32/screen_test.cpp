// The monitors, the foreground window and the one-copy mark against the
// system's own answers.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/full_screen.h"
#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace {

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

    static ScreenRect monitorOf(HWND hwnd)
    {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
        const RECT& r = info.rcMonitor;
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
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

TEST_F(Win32Screen, VirtualScreenIsWhatTheSystemReports)
{
    const ScreenRect screen = virtualScreen();
    expectRect(screen, {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)});
    // It holds the primary monitor, whose top-left corner is the origin.
    EXPECT_LE(screen.left, 0);
    EXPECT_LE(screen.top, 0);
    EXPECT_GE(screen.left + screen.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(screen.top + screen.height, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(Win32Screen, ABorderlessWindowOverItsMonitorIsAFullScreenProgram)
{
    const RECT primary{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND hwnd = show(WS_POPUP, primary, SW_SHOW);
    ASSERT_EQ(GetForegroundWindow(), hwnd);

    ForegroundFacts facts = foregroundFacts();
    EXPECT_TRUE(facts.exists);
    EXPECT_FALSE(facts.shell);
    EXPECT_TRUE(facts.own); // this test is the window's process
    EXPECT_FALSE(facts.zoomed);
    EXPECT_FALSE(facts.captioned);
    expectRect(facts.window, {0, 0, primary.right, primary.bottom});
    expectRect(facts.monitor, monitorOf(hwnd));
    expectRect(facts.monitor, {0, 0, primary.right, primary.bottom});
    EXPECT_FALSE(isFullScreenProgram(facts));
    facts.own = false; // as another program's window
    EXPECT_TRUE(isFullScreenProgram(facts));

    // Smaller than its monitor: ordinary work.
    SetWindowPos(hwnd, nullptr, 10, 10, 300, 200, SWP_NOZORDER);
    facts = foregroundFacts();
    expectRect(facts.window, {10, 10, 300, 200});
    facts.own = false;
    EXPECT_FALSE(isFullScreenProgram(facts));
}

TEST_F(Win32Screen, AMaximisedWindowIsZoomedAndCaptioned)
{
    HWND hwnd = show(WS_OVERLAPPEDWINDOW, RECT{50, 50, 450, 350}, SW_SHOWMAXIMIZED);
    ASSERT_EQ(GetForegroundWindow(), hwnd);

    ForegroundFacts facts = foregroundFacts();
    EXPECT_TRUE(facts.zoomed);
    EXPECT_TRUE(facts.captioned);
    RECT r{};
    GetWindowRect(hwnd, &r);
    expectRect(facts.window, {r.left, r.top, r.right - r.left, r.bottom - r.top});
    expectRect(facts.monitor, monitorOf(hwnd));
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
