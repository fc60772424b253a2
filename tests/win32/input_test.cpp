// Keys, buttons and the wheel as the Win32 layer reads them, against input
// that goes through the system as a user's does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace {

void key(WORD vk, bool down)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    if (vk == VK_RMENU || vk == VK_RCONTROL)
        in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    SendInput(1, &in, sizeof(INPUT));
}

void mouse(DWORD flags, DWORD data = 0)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.mouseData = data;
    SendInput(1, &in, sizeof(INPUT));
}

// Lets the thread take what the input produced, as the main loop's waits do.
void settle()
{
    for (int i = 0; i < 10; ++i)
        waitEvent(10);
}

std::string kinds(const std::vector<OtherInput>& input)
{
    std::string text;
    for (const OtherInput& in : input)
        text += in.kind == OtherInputKind::Key ? "K" : in.kind == OtherInputKind::Button ? "B" : "W";
    return text;
}

// Collapses repeats: raw input and the key state may both report one press.
std::string distinctKinds(const std::vector<OtherInput>& input)
{
    std::string text;
    for (char c : kinds(input))
        if (text.find(c) == std::string::npos)
            text += c;
    return text;
}

class Win32Input : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        initPlatform();
        SetCursorPos(1000, 740);
    }
    static void TearDownTestSuite() { releasePlatform(); }
    void SetUp() override
    {
        openWindow(ANCHOR_WINDOW, WindowKind::Anchor, 0, 0, 0, 0, "", NO_WINDOW);
        settle();
    }
    void TearDown() override
    {
        stopInputWatch();
        key(VK_CONTROL, false);
        closeWindow(ANCHOR_WINDOW);
        settle();
    }
};

TEST_F(Win32Input, CtrlIsDownOnlyWhileHeldAndEitherKeyCounts)
{
    EXPECT_FALSE(ctrlKeyDown());
    for (WORD ctrl : {WORD(VK_LCONTROL), WORD(VK_RCONTROL)}) {
        SCOPED_TRACE(ctrl);
        key(ctrl, true);
        settle();
        EXPECT_TRUE(ctrlKeyDown());
        key(ctrl, false);
        settle();
        EXPECT_FALSE(ctrlKeyDown());
    }
    // A tap between two reads is no hold: only the down bit counts.
    key(VK_LCONTROL, true);
    key(VK_LCONTROL, false);
    settle();
    EXPECT_FALSE(ctrlKeyDown());
}

TEST_F(Win32Input, TheLastInputIsTheSessionsNewestKeyOnTheLoopsClock)
{
    Sleep(300);
    const std::uint64_t before = tickCount();
    key(VK_LCONTROL, true);
    settle();
    const std::uint64_t last = lastInputTick();
    EXPECT_GE(last + 20, before) << "the press is newer than the moment before it";
    EXPECT_LE(last, tickCount());
    key(VK_LCONTROL, false);
}

TEST_F(Win32Input, EveryOtherKeyButtonAndWheelIsSeenWhileWatchingAndNothingElse)
{
    key(VK_LCONTROL, true);
    settle();
    ASSERT_TRUE(startInputWatch());
    settle();
    EXPECT_EQ(kinds(takeOtherInput()), "") << "Ctrl itself, held and repeated, is not other input";

    struct {
        const char* what;
        void (*make)();
        const char* seen;
    } const cases[] = {
        {"a letter", [] { key('C', true); key('C', false); }, "K"},
        {"the right Alt of AltGr", [] { key(VK_RMENU, true); key(VK_RMENU, false); }, "K"},
        {"Shift", [] { key(VK_SHIFT, true); key(VK_SHIFT, false); }, "K"},
        {"a function key", [] { key(VK_F5, true); key(VK_F5, false); }, "K"},
        {"the other Ctrl", [] { key(VK_RCONTROL, true); key(VK_RCONTROL, false); }, ""},
        {"the right button", [] { mouse(MOUSEEVENTF_RIGHTDOWN); mouse(MOUSEEVENTF_RIGHTUP); }, "B"},
        {"the middle button", [] { mouse(MOUSEEVENTF_MIDDLEDOWN); mouse(MOUSEEVENTF_MIDDLEUP); }, "B"},
        {"a move of the pointer", [] { SetCursorPos(990, 730); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sleep(30); // past the key state's own pace
        c.make();
        settle();
        Sleep(30);
        EXPECT_EQ(distinctKinds(takeOtherInput()), c.seen);
        EXPECT_EQ(kinds(takeOtherInput()), "") << "taken once";
        SetCursorPos(1000, 740);
        settle();
        takeOtherInput();
    }

    // A button press is reported where the pointer was.
    SetCursorPos(321, 234);
    mouse(MOUSEEVENTF_RIGHTDOWN);
    mouse(MOUSEEVENTF_RIGHTUP);
    settle();
    const std::vector<OtherInput> press = takeOtherInput();
    ASSERT_FALSE(press.empty());
    EXPECT_EQ(press.front().kind, OtherInputKind::Button);
    EXPECT_EQ(press.front().pointer.x, 321);
    EXPECT_EQ(press.front().pointer.y, 234);
    SetCursorPos(1000, 740);

    // Once stopped, nothing is gathered.
    stopInputWatch();
    key('C', true);
    key('C', false);
    settle();
    EXPECT_TRUE(takeOtherInput().empty());
    key(VK_LCONTROL, false);
}

TEST_F(Win32Input, AWheelTurnIsSeen)
{
    key(VK_LCONTROL, true);
    settle();
    ASSERT_TRUE(startInputWatch());
    mouse(MOUSEEVENTF_WHEEL, WHEEL_DELTA);
    settle();
    EXPECT_EQ(distinctKinds(takeOtherInput()), "W");
    key(VK_LCONTROL, false);
}

TEST_F(Win32Input, AKeyHeldBeforeCtrlMakesCtrlNotAloneAButtonHeldDoesNot)
{
    key(VK_SHIFT, true);
    key(VK_LCONTROL, true);
    settle();
    EXPECT_FALSE(startInputWatch()) << "Shift held first";
    stopInputWatch();
    // Still down at the next start and never pressed again: stuck, as when
    // its release went to another desktop. Pressed again, it counts again.
    EXPECT_TRUE(startInputWatch()) << "a key stuck since the previous start";
    stopInputWatch();
    key(VK_SHIFT, false);
    key(VK_SHIFT, true);
    settle();
    EXPECT_FALSE(startInputWatch()) << "Shift pressed again before Ctrl";
    stopInputWatch();
    key(VK_SHIFT, false);
    settle();

    // A drag begun before Ctrl: the held button, and its release, are not
    // new input; a new press of it is.
    mouse(MOUSEEVENTF_RIGHTDOWN);
    settle();
    EXPECT_TRUE(startInputWatch());
    Sleep(30);
    settle();
    EXPECT_EQ(kinds(takeOtherInput()), "");
    mouse(MOUSEEVENTF_RIGHTUP);
    settle();
    Sleep(30);
    EXPECT_EQ(kinds(takeOtherInput()), "");
    mouse(MOUSEEVENTF_RIGHTDOWN);
    mouse(MOUSEEVENTF_RIGHTUP);
    settle();
    Sleep(30);
    EXPECT_EQ(distinctKinds(takeOtherInput()), "B");
    key(VK_LCONTROL, false);
}

} // namespace
