// Who has the keyboard around velquor's window changes, boxes and starts,
// with another program's window in front as the user's editor.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "commands/launch.h"
#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace {

std::string besideTests(const std::string& name)
{
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string self(path, length);
    return self.substr(0, self.find_last_of('\\') + 1) + name;
}

// Handles this thread's messages for a while.
void pump(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

template <typename Condition>
bool waitFor(Condition condition, DWORD milliseconds = 10000)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > milliseconds)
            return false;
        pump(20);
    }
    return true;
}

// velquor-front: a window of another program, maximised and in front.
struct OtherProgram {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
};

OtherProgram startOtherProgram(bool throughVelquor)
{
    OtherProgram other;
    const std::string line = "\"" + besideTests("velquor-front.exe") + "\" maximised";
    if (throughVelquor) {
        if (!createProcess(line, ""))
            return other;
    } else {
        std::string buffer = line;
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &other.process))
            return other;
    }
    waitFor([&] { return (other.window = FindWindowA("VelquorFront", "velquor-front")) != nullptr; });
    return other;
}

void endOtherProgram(OtherProgram& other)
{
    if (other.window)
        PostMessageA(other.window, WM_CLOSE, 0, 0);
    waitFor([&] { return !IsWindow(other.window); });
    if (other.process.hProcess) {
        WaitForSingleObject(other.process.hProcess, 10000);
        CloseHandle(other.process.hProcess);
        CloseHandle(other.process.hThread);
    }
    other = OtherProgram{};
}

// Whether a comes before b in the z-order of the top-level windows.
bool above(HWND a, HWND b)
{
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == a)
            return true;
        if (w == b)
            return false;
    }
    return false;
}

// Asks what became of the latest start until the answer fits.
template <typename Condition>
StartView viewWhen(Condition condition, DWORD milliseconds = 10000)
{
    StartView view;
    waitFor([&] { return condition(view = startView()); }, milliseconds);
    return view;
}

class Win32Start : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initPlatform(); }
    static void TearDownTestSuite() { releasePlatform(); }

    void SetUp() override
    {
        openWindow(ANCHOR_WINDOW, WindowKind::Anchor, 0, 0, 0, 0, "", NO_WINDOW);
        openRing();
        editor = startOtherProgram(false);
        ASSERT_NE(editor.window, nullptr);
        ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == editor.window; }));
        // Its own SetForegroundWindow after showing the window may still be on its way.
        pump(500);
        ASSERT_EQ(GetForegroundWindow(), editor.window);
    }
    void TearDown() override
    {
        endOtherProgram(editor);
        closeWindow(RING_WINDOW);
        closeWindow(ANCHOR_WINDOW);
        pump(100);
    }

    // As startup and every rebuild open it.
    void openRing()
    {
        openWindow(RING_WINDOW, WindowKind::Ring, 100, 100, 264, 264, "", ANCHOR_WINDOW);
        setWindowTopmost(RING_WINDOW);
        setWindowBackground(RING_WINDOW, KEY_COLOUR);
        makeWindowLayered(RING_WINDOW, KEY_COLOUR);
        createPictureControl(3, RING_WINDOW, 100, 0, 64, 64);
    }

    OtherProgram editor;
};

TEST_F(Win32Start, NoWindowChangeOfVelquorTakesTheForeground)
{
    closeWindow(RING_WINDOW);
    openRing();
    pump(200);
    EXPECT_EQ(GetForegroundWindow(), editor.window) << "a ring opened as at a rebuild";
    setWindowTopmost(RING_WINDOW);
    raiseWindow(RING_WINDOW);
    moveWindow(RING_WINDOW, 300, 200, 284, 284);
    pump(200);
    EXPECT_EQ(GetForegroundWindow(), editor.window) << "the ring put on top and moved";
}

// Runs inside the box's own loop: notes where the box stands and closes it.
struct BoxPlace {
    bool seen = false;
    HWND owner = nullptr;
    bool aboveRing = false;
    bool ringEnabled = true;
    bool folderRingEnabled = true;
};
BoxPlace boxPlace;

// Shows a missing program's box and notes where it stood, then closes it.
void showMissingProgramBox()
{
    boxPlace = BoxPlace{};
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND box = FindWindowA("#32770", "Error");
        if (!box || boxPlace.seen)
            return;
        boxPlace.seen = true;
        boxPlace.owner = GetWindow(box, GW_OWNER);
        boxPlace.aboveRing = above(box, windowHandle(RING_WINDOW));
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    });
    messageBox("Error", "Das Programm existiert nicht", false);
    KillTimer(nullptr, timer);
}

TEST_F(Win32Start, ABoxAfterAClickOnTheRingStandsAboveItAndTheKeyboardGoesBack)
{
    showMissingProgramBox();
    ASSERT_TRUE(boxPlace.seen);
    EXPECT_EQ(boxPlace.owner, windowHandle(RING_WINDOW));
    EXPECT_TRUE(boxPlace.aboveRing);
    EXPECT_TRUE(IsWindowEnabled(windowHandle(RING_WINDOW)));
    EXPECT_TRUE(waitFor([&] { return GetForegroundWindow() == editor.window; }));
}

// A missing program's box while the hidden anchor holds the foreground for
// the click: owned by the ring at the pointer, not by the anchor, whose box
// would open under the ring.
TEST_F(Win32Start, ABoxWhileTheAnchorHoldsTheForegroundStandsAboveTheRing)
{
    HWND anchor = windowHandle(ANCHOR_WINDOW);
    ASSERT_TRUE(takeForeground());
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == anchor; }, 3000));
    showMissingProgramBox();
    ASSERT_TRUE(boxPlace.seen);
    EXPECT_EQ(boxPlace.owner, windowHandle(RING_WINDOW));
    EXPECT_TRUE(boxPlace.aboveRing);
    restoreForeground(reinterpret_cast<ForegroundHandle>(editor.window));
    EXPECT_TRUE(waitFor([&] { return GetForegroundWindow() == editor.window; }, 3000));
}

// The shell's own box during a start (here: the file is not there) belongs
// to the ring at the pointer and stands above it; the ring takes no clicks
// while the call runs, and takes them again after.
BOOL CALLBACK noteShellBox(HWND hwnd, LPARAM)
{
    char name[16] = "";
    GetClassNameA(hwnd, name, sizeof name);
    if (boxPlace.seen || std::string(name) != "#32770" || !IsWindowVisible(hwnd))
        return TRUE;
    boxPlace.seen = true;
    boxPlace.owner = GetWindow(hwnd, GW_OWNER);
    boxPlace.aboveRing = above(hwnd, windowHandle(RING_WINDOW));
    boxPlace.ringEnabled = IsWindowEnabled(windowHandle(RING_WINDOW)) != FALSE;
    boxPlace.folderRingEnabled = IsWindowEnabled(windowHandle(3)) != FALSE;
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    return FALSE;
}

TEST_F(Win32Start, TheShellsBoxDuringAStartStandsAboveTheRingWhichTakesNoClicksMeanwhile)
{
    // A folder ring beside it, as one open at the click.
    openWindow(3, WindowKind::Ring, 400, 100, 200, 200, "", ANCHOR_WINDOW);
    boxPlace = BoxPlace{};
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(GetCurrentThreadId(), noteShellBox, 0);
    });
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    EXPECT_FALSE(shellExecute(std::string(temp) + "velquor-not-there.txt", "", temp));
    KillTimer(nullptr, timer);
    ASSERT_TRUE(boxPlace.seen);
    EXPECT_EQ(boxPlace.owner, windowHandle(RING_WINDOW));
    EXPECT_TRUE(boxPlace.aboveRing);
    EXPECT_FALSE(boxPlace.ringEnabled);
    EXPECT_FALSE(boxPlace.folderRingEnabled);
    EXPECT_TRUE(IsWindowEnabled(windowHandle(RING_WINDOW)));
    EXPECT_TRUE(IsWindowEnabled(windowHandle(3)));
    closeWindow(3);
}

TEST_F(Win32Start, TheHiddenAnchorHoldsTheForegroundWhileAProgramThatEndedIsWatched)
{
    HWND anchor = windowHandle(ANCHOR_WINDOW);
    EXPECT_TRUE(takeForeground());
    // Wine hands the foreground over between threads asynchronously.
    EXPECT_TRUE(waitFor([&] { return GetForegroundWindow() == anchor; }, 3000))
        << GetForegroundWindow() << " editor " << editor.window << " anchor " << anchor;
    EXPECT_FALSE(IsWindowVisible(anchor));
    // Alt+F4 while it holds the foreground does not end velquor.
    SendMessageA(anchor, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(waitEvent(0).kind, UiEventKind::Nothing);

    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    const std::string markFile = std::string(temp) + "velquor-start-mark.txt";
    DeleteFileA(markFile.c_str());
    SetEnvironmentVariableA("VELQUOR_MARK_FILE", markFile.c_str());
    ASSERT_TRUE(createProcess("\"" + besideTests("velquor-mark.exe") + "\"", temp));
    const StartView view = viewWhen([](const StartView& v) { return v.ended; });
    EXPECT_TRUE(view.ended);
    EXPECT_TRUE(view.foregroundOurs);
    EXPECT_EQ(view.arrived, 0u) << "a program without a window brings none";
    EXPECT_EQ(GetForegroundWindow(), anchor);
    SetEnvironmentVariableA("VELQUOR_MARK_FILE", nullptr);
    EXPECT_NE(GetFileAttributesA(markFile.c_str()), INVALID_FILE_ATTRIBUTES) << "it ran";
    DeleteFileA(markFile.c_str());

    restoreForeground(reinterpret_cast<ForegroundHandle>(editor.window));
    EXPECT_TRUE(waitFor([&] { return GetForegroundWindow() == editor.window; }, 3000));
}

TEST_F(Win32Start, AStartedProgramsWindowInFrontIsSeen)
{
    EXPECT_TRUE(takeForeground());
    endOtherProgram(editor);
    editor = startOtherProgram(true);
    ASSERT_NE(editor.window, nullptr);
    const StartView view = viewWhen([](const StartView& v) { return !v.foregroundOurs; });
    EXPECT_FALSE(view.foregroundOurs);
    EXPECT_EQ(GetForegroundWindow(), editor.window);
}

// A program that waits in its message loop for 1.5 s before it shows its
// window (and shows it without taking the foreground): velquor keeps the
// keyboard until the window is there, then brings the window to the front
// itself; the editor never gets the keyboard back in between.
TEST_F(Win32Start, AProgramIdleBeforeItsWindowKeepsTheKeyboardFromGoingBack)
{
    startForeground.reset();
    HWND anchor = windowHandle(ANCHOR_WINDOW);
    ASSERT_TRUE(takeForeground());
    holdForegroundFrom(reinterpret_cast<ForegroundHandle>(editor.window));
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == anchor; }, 3000));
    startProgram(besideTests("velquor-front.exe"), "late", "");
    HWND late = nullptr;
    bool editorBack = false;
    const DWORD start = GetTickCount();
    while (startForeground && GetTickCount() - start < 20000) {
        pump(100);
        settleStart();
        editorBack = editorBack || GetForegroundWindow() == editor.window;
        late = FindWindowA("VelquorFront", "velquor-late");
    }
    EXPECT_FALSE(editorBack) << "the keyboard went back before the window showed";
    ASSERT_NE(late, nullptr);
    EXPECT_FALSE(startForeground.has_value());
    EXPECT_TRUE(waitFor([&] { return GetForegroundWindow() == late; }, 3000));
    EXPECT_GE(GetTickCount() - start, 1000u) << "it was there from the start";
    PostMessageA(late, WM_CLOSE, 0, 0);
    waitFor([&] { return !IsWindow(late); });
}

// A key typed while the anchor holds the foreground gives the keyboard back
// and reaches the window it goes back to; the held Ctrl does neither.
TEST_F(Win32Start, TheFirstKeyGivesTheKeyboardBackAndReachesTheWindowThere)
{
    startForeground.reset();
    HWND anchor = windowHandle(ANCHOR_WINDOW);
    ASSERT_TRUE(takeForeground());
    holdForegroundFrom(reinterpret_cast<ForegroundHandle>(editor.window));
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == anchor; }, 3000));
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_CONTROL;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
    pump(300);
    EXPECT_EQ(GetForegroundWindow(), anchor) << "Ctrl is no typing";
    keys[0].ki.wVk = keys[1].ki.wVk = 'Q';
    ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
    EXPECT_TRUE(waitFor([&] { return GetForegroundWindow() == editor.window; }, 3000));
    EXPECT_TRUE(waitFor([&] { return GetPropA(editor.window, "velquor-typed") != nullptr; }, 3000));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(editor.window, "velquor-typed")), 'q');
    settleStart();
    EXPECT_FALSE(startForeground.has_value());
}

} // namespace
