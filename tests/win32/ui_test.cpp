// The Win32 windows, controls, events, menus and boxes against real windows.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text_1252.h"
#include "platform/ui.h"
#include "platform/win32_ui_internal.h"
#include "../ui_events.h"

// Found by argument lookup, so they live beside UiEvent.
static bool operator==(const UiEvent& a, const UiEvent& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == UiEventKind::ControlEvent)
        return a.control == b.control && a.click == b.click;
    if (a.kind == UiEventKind::MenuEvent)
        return a.menuId == b.menuId;
    if (a.kind == UiEventKind::DropEvent)
        return a.control == b.control && a.paths == b.paths;
    if (a.kind == UiEventKind::SlotDragEvent)
        return a.control == b.control && a.target == b.target;
    return true;
}

static void PrintTo(const UiEvent& e, std::ostream* out)
{
    *out << "{kind " << static_cast<int>(e.kind) << ", control " << e.control << ", click "
         << static_cast<int>(e.click) << ", menu " << e.menuId << ", target " << e.target << ", paths";
    for (const std::string& path : e.paths)
        *out << " " << path;
    *out << "}";
}

namespace {

constexpr int PICTURE = 3; // any control number works; 3 shows it is not the id

bool quiet()
{
    MSG msg;
    return !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// Every event until the thread has nothing more to process.
std::vector<UiEvent> eventsUntilQuiet()
{
    std::vector<UiEvent> events;
    for (int i = 0; i < 500; ++i) {
        const UiEvent e = waitEvent(20);
        if (e.kind != UiEventKind::Nothing)
            events.push_back(e);
        else if (quiet())
            break;
    }
    return events;
}

Picture rgbaPicture(int width, int height, const std::vector<std::uint8_t>& pixelsOfRow)
{
    Picture p = makePicture(width, height, true);
    for (int y = 0; y < height; ++y)
        std::copy(pixelsOfRow.begin(), pixelsOfRow.end(), p.pixels.begin() + y * width * 4);
    return p;
}

COLORREF pixelOf(HWND hwnd, int x, int y)
{
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

void repaint(HWND hwnd)
{
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

HWND tooltipWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM result) -> BOOL {
            char name[64];
            GetClassNameA(hwnd, name, sizeof(name));
            if (lstrcmpiA(name, TOOLTIPS_CLASSA) != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(result) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class Win32Ui : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        initPlatform();
        SetCursorPos(1000, 740); // away from every window the tests open
    }
    static void TearDownTestSuite() { releasePlatform(); }

    void SetUp() override
    {
        openWindow(ANCHOR_WINDOW, WindowKind::Anchor, 0, 0, 0, 0, "", NO_WINDOW);
        openWindow(RING_WINDOW, WindowKind::Ring, 100, 100, 264, 264, "", ANCHOR_WINDOW);
        setWindowTopmost(RING_WINDOW);
        setWindowBackground(RING_WINDOW, KEY_COLOUR);
        makeWindowLayered(RING_WINDOW, KEY_COLOUR);
        createPictureControl(PICTURE, RING_WINDOW, 100, 0, 64, 64);
        ring = windowHandle(RING_WINDOW);
        picture = controlHandle(PICTURE);
        ASSERT_NE(ring, nullptr);
        ASSERT_NE(picture, nullptr);
        eventsUntilQuiet();
    }
    void TearDown() override
    {
        closeWindow(CHOOSER_WINDOW);
        closeWindow(RING_WINDOW);
        closeWindow(ANCHOR_WINDOW);
        eventsUntilQuiet();
    }

    void openChooser()
    {
        openWindow(CHOOSER_WINDOW, WindowKind::Dialog, 0, 0, 222, 144, "Skin \xE4ndern...", NO_WINDOW);
        setWindowTopmost(CHOOSER_WINDOW);
        createListBox(10, CHOOSER_WINDOW, 10, 10, 128, 128);
        createPictureControl(11, CHOOSER_WINDOW, 148, 10, 64, 64);
        createButton(12, CHOOSER_WINDOW, 148, 84, 64, 20, "Skin \xE4ndern");
        createButton(13, CHOOSER_WINDOW, 148, 114, 64, 20, "Abbrechen");
        eventsUntilQuiet();
    }

    HWND ring = nullptr;
    HWND picture = nullptr;
};

TEST_F(Win32Ui, RingIsAnOwnedLayeredPopupAndTheAnchorStaysHidden)
{
    HWND anchor = windowHandle(ANCHOR_WINDOW);
    EXPECT_FALSE(IsWindowVisible(anchor));
    EXPECT_EQ(clientSize(ANCHOR_WINDOW).width, 0);
    EXPECT_EQ(clientSize(ANCHOR_WINDOW).height, 0);
    EXPECT_TRUE(IsWindowVisible(ring));
    EXPECT_EQ(GetWindow(ring, GW_OWNER), anchor);
    const LONG style = GetWindowLongA(ring, GWL_STYLE);
    EXPECT_EQ(style & ~(WS_VISIBLE | WS_CLIPSIBLINGS), static_cast<LONG>(WS_POPUP));
    // Layered without losing the styles that keep it from taking the keyboard.
    EXPECT_EQ(GetWindowLongA(ring, GWL_EXSTYLE) & ~WS_EX_TOPMOST, WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongA(ring, GWL_EXSTYLE) & WS_EX_TOPMOST);
    COLORREF key = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(ring, &key, nullptr, &flags));
    EXPECT_EQ(key, RGB(17, 17, 17));
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
    char title[8] = "x";
    GetWindowTextA(ring, title, sizeof(title));
    EXPECT_STREQ(title, "");

    const ScreenRect outer = windowRect(RING_WINDOW);
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.top, 100);
    EXPECT_EQ(outer.width, 264);
    EXPECT_EQ(clientSize(RING_WINDOW).height, 264);
    moveWindow(RING_WINDOW, 0, -284, 284, 284);
    const ScreenRect moved = windowRect(RING_WINDOW);
    EXPECT_EQ(moved.left, 0);
    EXPECT_EQ(moved.top, -284);
    EXPECT_EQ(moved.width, 284);
    EXPECT_EQ(moved.height, 284);
}

// A window of the test's own in the foreground, as the editor the user types in.
HWND openEditor()
{
    HWND editor = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 420, 300, 200, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    SetForegroundWindow(editor);
    eventsUntilQuiet();
    return editor;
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

TEST_F(Win32Ui, TheRingNeverTakesTheKeyboard)
{
    HWND editor = openEditor();
    ASSERT_EQ(GetForegroundWindow(), editor);

    // Opened and shown without activation...
    closeWindow(RING_WINDOW);
    openWindow(RING_WINDOW, WindowKind::Ring, 100, 100, 264, 264, "", ANCHOR_WINDOW);
    setWindowTopmost(RING_WINDOW);
    makeWindowLayered(RING_WINDOW, KEY_COLOUR);
    createPictureControl(PICTURE, RING_WINDOW, 100, 0, 64, 64);
    const Picture opaque = rgbaPicture(64, 64, std::vector<std::uint8_t>(64 * 4, 200));
    setControlPicture(PICTURE, &opaque);
    ring = windowHandle(RING_WINDOW);
    picture = controlHandle(PICTURE);
    eventsUntilQuiet();
    EXPECT_TRUE(IsWindowVisible(ring));
    EXPECT_EQ(GetForegroundWindow(), editor);

    // ...a click on the ring or a slot button does not activate it: a right
    // click leaves the keyboard where it was...
    const LPARAM press = MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN);
    EXPECT_EQ(SendMessageA(picture, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(ring), press), MA_NOACTIVATE);
    EXPECT_EQ(SendMessageA(ring, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(ring), press), MA_NOACTIVATE);
    SetCursorPos(232, 132);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, clicks, sizeof(INPUT));
    std::vector<UiEvent> events = eventsUntilQuiet();
    EXPECT_EQ(events, std::vector<UiEvent>{controlEvent(PICTURE, ClickKind::RightClick)});
    EXPECT_EQ(GetForegroundWindow(), editor);
    ASSERT_FALSE(events.empty());
    EXPECT_FALSE(events[0].foregroundFrom);

    // ...and a left click, which starts something, makes the hidden anchor
    // the foreground window as part of the click, noting the editor...
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
    events = eventsUntilQuiet();
    SetCursorPos(1000, 740);
    EXPECT_EQ(events, std::vector<UiEvent>{controlEvent(PICTURE, ClickKind::LeftClick)});
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].foregroundFrom, std::optional<ForegroundHandle>(reinterpret_cast<ForegroundHandle>(editor)));
    EXPECT_EQ(GetForegroundWindow(), windowHandle(ANCHOR_WINDOW));
    EXPECT_FALSE(IsWindowVisible(windowHandle(ANCHOR_WINDOW)));
    SetForegroundWindow(editor);
    eventsUntilQuiet();

    // ...nor does putting it on top.
    raiseWindow(RING_WINDOW);
    EXPECT_EQ(GetForegroundWindow(), editor);
    DestroyWindow(editor);
}

TEST_F(Win32Ui, RaisingPutsTheRingAboveLaterTopmostWindows)
{
    HWND later = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 150, 150, 100,
                                 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    eventsUntilQuiet();
    ASSERT_TRUE(above(later, ring));
    const HWND foreground = GetForegroundWindow();
    raiseWindow(RING_WINDOW);
    EXPECT_TRUE(above(ring, later));
    EXPECT_TRUE(GetWindowLongA(ring, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetForegroundWindow(), foreground);
    DestroyWindow(later);
}

TEST_F(Win32Ui, PicturePixelsAreBlendedOverTheKeyColour)
{
    // Per column: transparent, opaque key grey, opaque colour, half-transparent colour.
    const Picture face = rgbaPicture(4, 3, {200, 50, 50, 0, 17, 17, 17, 255, 200, 100, 50, 255, 200, 100, 50, 128});
    setControlPicture(PICTURE, &face);
    RECT size;
    GetClientRect(picture, &size);
    EXPECT_EQ(size.right, 4);
    EXPECT_EQ(size.bottom, 3);
    repaint(ring);

    EXPECT_EQ(pixelOf(picture, 0, 1), RGB(17, 17, 17));
    EXPECT_EQ(pixelOf(picture, 1, 1), RGB(17, 17, 17));
    EXPECT_EQ(pixelOf(picture, 2, 1), RGB(200, 100, 50));
    // Premultiplied (100, 50, 25) plus 127/255 of the key grey.
    const COLORREF mix = pixelOf(picture, 3, 1);
    EXPECT_NEAR(GetRValue(mix), 108, 2);
    EXPECT_NEAR(GetGValue(mix), 58, 2);
    EXPECT_NEAR(GetBValue(mix), 33, 2);
    // Where the control used to reach, the ring's own background shows.
    EXPECT_EQ(pixelOf(ring, 100 + 30, 30), RGB(17, 17, 17));

    // No picture: the size stays, nothing but the background is drawn.
    setControlPicture(PICTURE, nullptr);
    repaint(ring);
    GetClientRect(picture, &size);
    EXPECT_EQ(size.right, 4);
    EXPECT_EQ(pixelOf(picture, 2, 1), RGB(17, 17, 17));
}

TEST_F(Win32Ui, RgbPicturesAreDrawnOpaque)
{
    Picture p = makePicture(2, 2, false);
    const std::uint8_t pixels[] = {1, 2, 3, 17, 17, 17, 250, 251, 252, 0, 0, 0};
    std::copy(std::begin(pixels), std::end(pixels), p.pixels.begin());
    setControlPicture(PICTURE, &p);
    repaint(ring);
    EXPECT_EQ(pixelOf(picture, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(pixelOf(picture, 1, 0), RGB(17, 17, 17));
    EXPECT_EQ(pixelOf(picture, 0, 1), RGB(250, 251, 252));
    EXPECT_EQ(pixelOf(picture, 1, 1), RGB(0, 0, 0));
}

TEST_F(Win32Ui, MouseButtonsOnAPictureControlBecomeClickKinds)
{
    struct Press {
        UINT message;
        WPARAM keys;
        int x;
    };
    const int farX = 5 + GetSystemMetrics(SM_CXDRAG) + 1;
    const int nearX = 5 + GetSystemMetrics(SM_CXDRAG);
    struct Case {
        const char* name;
        std::vector<Press> presses;
        std::vector<ClickKind> clicks;
    };
    const std::vector<Case> cases = {
        {"left click", {{WM_LBUTTONDOWN, MK_LBUTTON, 5}, {WM_LBUTTONUP, 0, 5}}, {ClickKind::LeftClick}},
        {"left double click",
         {{WM_LBUTTONDOWN, MK_LBUTTON, 5}, {WM_LBUTTONUP, 0, 5}, {WM_LBUTTONDBLCLK, MK_LBUTTON, 5}, {WM_LBUTTONUP, 0, 5}},
         {ClickKind::LeftClick, ClickKind::LeftDoubleClick}},
        {"right click", {{WM_RBUTTONDOWN, MK_RBUTTON, 5}, {WM_RBUTTONUP, 0, 5}}, {ClickKind::RightClick}},
        {"right double click",
         {{WM_RBUTTONDOWN, MK_RBUTTON, 5}, {WM_RBUTTONUP, 0, 5}, {WM_RBUTTONDBLCLK, MK_RBUTTON, 5}, {WM_RBUTTONUP, 0, 5}},
         {ClickKind::RightClick, ClickKind::RightDoubleClick}},
        {"drag",
         {{WM_LBUTTONDOWN, MK_LBUTTON, 5},
          {WM_MOUSEMOVE, MK_LBUTTON, nearX},
          {WM_MOUSEMOVE, MK_LBUTTON, farX},
          {WM_MOUSEMOVE, MK_LBUTTON, farX + 10},
          {WM_LBUTTONUP, 0, farX + 10}},
         {ClickKind::DragStart}},
        {"left release outside the control", {{WM_LBUTTONDOWN, MK_LBUTTON, 5}, {WM_LBUTTONUP, 0, -20}}, {}},
        {"moving without the button", {{WM_MOUSEMOVE, 0, 5}, {WM_MOUSEMOVE, 0, farX + 10}}, {}},
        // The release ending a right double click went to another window.
        {"right click after a right double click released elsewhere",
         {{WM_RBUTTONDOWN, MK_RBUTTON, 5}, {WM_RBUTTONUP, 0, 5}, {WM_RBUTTONDBLCLK, MK_RBUTTON, 5},
          {WM_RBUTTONDOWN, MK_RBUTTON, 5}, {WM_RBUTTONUP, 0, 5}},
         {ClickKind::RightClick, ClickKind::RightDoubleClick, ClickKind::RightClick}},
        {"right release after the pointer came back with the button up",
         {{WM_RBUTTONDBLCLK, MK_RBUTTON, 5}, {WM_MOUSEMOVE, 0, 6}, {WM_RBUTTONUP, 0, 6}},
         {ClickKind::RightDoubleClick, ClickKind::RightClick}},
        {"left click after a right double click released elsewhere",
         {{WM_RBUTTONDBLCLK, MK_RBUTTON, 5}, {WM_LBUTTONDOWN, MK_LBUTTON, 5}, {WM_LBUTTONUP, 0, 5},
          {WM_RBUTTONDOWN, MK_RBUTTON, 5}, {WM_RBUTTONUP, 0, 5}},
         {ClickKind::RightDoubleClick, ClickKind::LeftClick, ClickKind::RightClick}},
        {"right double click with the pointer moving before the release",
         {{WM_RBUTTONDBLCLK, MK_RBUTTON, 5}, {WM_MOUSEMOVE, MK_RBUTTON, 7}, {WM_RBUTTONUP, 0, 7},
          {WM_RBUTTONDOWN, MK_RBUTTON, 7}, {WM_RBUTTONUP, 0, 7}},
         {ClickKind::RightDoubleClick, ClickKind::RightClick}},
    };
    for (const Case& c : cases) {
        for (const Press& p : c.presses)
            PostMessageA(picture, p.message, p.keys, MAKELPARAM(p.x, 5));
        std::vector<UiEvent> expected;
        for (ClickKind click : c.clicks)
            expected.push_back(controlEvent(PICTURE, click));
        // A drag ends where the button comes up: here still on the control.
        if (!c.clicks.empty() && c.clicks.back() == ClickKind::DragStart)
            expected.push_back(slotDragEvent(PICTURE, PICTURE));
        EXPECT_EQ(eventsUntilQuiet(), expected) << c.name;
    }
}

TEST_F(Win32Ui, CloseRequestLeavesTheWindowOpen)
{
    PostMessageA(ring, WM_CLOSE, 0, 0);
    EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{closeRequest()});
    EXPECT_TRUE(IsWindow(ring));
    PostMessageA(windowHandle(ANCHOR_WINDOW), WM_CLOSE, 0, 0);
    EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{closeRequest()});
    EXPECT_TRUE(IsWindow(windowHandle(ANCHOR_WINDOW)));
}

TEST_F(Win32Ui, PendingEventsComeOutOnePerWaitBeforeNewMessages)
{
    PostMessageA(picture, WM_RBUTTONUP, 0, 0);   // a new message, behind what is pending
    SendMessageA(ring, WM_CLOSE, 0, 0);           // these three arise outside any wait,
    SendMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, 0); // as inside a menu or a box
    SendMessageA(picture, WM_LBUTTONUP, 0, 0);
    SendMessageA(picture, WM_RBUTTONDBLCLK, MK_RBUTTON, 0);
    EXPECT_EQ(waitEvent(0), closeRequest());
    EXPECT_EQ(waitEvent(0), controlEvent(PICTURE, ClickKind::LeftClick));
    EXPECT_EQ(waitEvent(0), controlEvent(PICTURE, ClickKind::RightDoubleClick));
    // The release ends the right double click, so it reports nothing.
    EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{});
    EXPECT_EQ(waitEvent(30).kind, UiEventKind::Nothing);
}

TEST_F(Win32Ui, EveryMessageEndsAWait)
{
    PostMessageA(ring, WM_NULL, 0, 0);
    PostMessageA(ring, WM_CLOSE, 0, 0);
    EXPECT_EQ(waitEvent(WAIT_FOREVER).kind, UiEventKind::Nothing);
    EXPECT_EQ(waitEvent(WAIT_FOREVER), closeRequest());
    // A quit message is taken and asks for the end, so it cannot wake every wait after it.
    PostQuitMessage(0);
    EXPECT_EQ(waitEvent(WAIT_FOREVER), closeRequest());
    EXPECT_TRUE(quiet());
}

TEST_F(Win32Ui, MenuChoicesArriveAsMenuEvents)
{
    createPopupMenu(SLOT_MENU);
    const int ids[] = {0, 1, -1, 2, 5, -1, 4, -1, 3};
    for (int id : ids) {
        if (id < 0)
            appendMenuSeparator(SLOT_MENU);
        else
            appendMenuEntry(SLOT_MENU, id, "entry " + std::to_string(id));
    }
    // A stuck menu is closed after a while instead of hanging the test.
    const UINT_PTR guard = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    int position = 0;
    for (int id : ids) {
        if (id < 0)
            continue;
        ++position;
        setForegroundWindow(RING_WINDOW);
        for (int i = 0; i < position; ++i)
            PostMessageA(ring, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(ring, WM_KEYDOWN, VK_RETURN, 0);
        showPopupMenu(SLOT_MENU, RING_WINDOW, 150, 150);
        EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{menuEvent(id)}) << "entry " << position;
    }
    KillTimer(nullptr, guard);
}

TEST_F(Win32Ui, OneTooltipServesAllControlsAndSurvivesTheRing)
{
    createPictureControl(4, RING_WINDOW, 0, 100, 64, 64);
    setControlTooltip(PICTURE, "leer");
    setControlTooltip(PICTURE, "A & B");
    setControlTooltip(4, "edit.exe");
    HWND tip = tooltipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(GetWindow(tip, GW_OWNER), windowHandle(ANCHOR_WINDOW));
    EXPECT_TRUE(GetWindowLongA(tip, GWL_STYLE) & TTS_ALWAYSTIP);
    EXPECT_TRUE(GetWindowLongA(tip, GWL_STYLE) & TTS_NOPREFIX);
    EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

    char text[80] = "";
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = ring;
    tool.uId = reinterpret_cast<UINT_PTR>(picture);
    tool.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, "A & B");

    destroyControl(4);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    closeWindow(RING_WINDOW);
    EXPECT_TRUE(IsWindow(tip));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST_F(Win32Ui, ChooserDialogAndItsControls)
{
    openChooser();
    HWND dialog = windowHandle(CHOOSER_WINDOW);
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_FALSE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(clientSize(CHOOSER_WINDOW).width, 222);
    EXPECT_EQ(clientSize(CHOOSER_WINDOW).height, 144);
    const ScreenRect outer = windowRect(CHOOSER_WINDOW);
    EXPECT_NEAR(outer.left + outer.width / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR(outer.top + outer.height / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

    HWND list = controlHandle(10);
    EXPECT_TRUE(GetWindowLongA(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & LBS_SORT);
    for (int control : {10, 11, 12, 13})
        EXPECT_TRUE(GetWindowLongA(controlHandle(control), GWL_STYLE) & WS_TABSTOP) << control;
    for (int control : {10, 12, 13})
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(controlHandle(control), WM_GETFONT, 0, 0)),
                  GetStockObject(DEFAULT_GUI_FONT))
            << control;

    listBoxAppend(10, "skin2");
    listBoxAppend(10, "skin1");
    EXPECT_EQ(listBoxSelection(10), -1);
    char row[16] = "";
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row));
    EXPECT_STREQ(row, "skin2");

    // A click on the second row selects it; a double click reports itself too.
    const int rowHeight = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    const LPARAM second = MAKELPARAM(5, rowHeight + rowHeight / 2);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, second);
    PostMessageA(list, WM_LBUTTONUP, 0, second);
    EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{controlEvent(10, ClickKind::LeftClick)});
    EXPECT_EQ(listBoxSelection(10), 1);
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, second);
    PostMessageA(list, WM_LBUTTONUP, 0, second);
    EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{controlEvent(10, ClickKind::LeftDoubleClick)});

    PostMessageA(controlHandle(13), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(controlHandle(13), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{controlEvent(13, ClickKind::LeftClick)});

    // Keys reach the dialog's controls (Tab moves the focus between them).
    focusControl(12);
    EXPECT_EQ(GetFocus(), controlHandle(12));
    PostMessageA(controlHandle(12), WM_KEYDOWN, VK_TAB, 0);
    eventsUntilQuiet();
    EXPECT_EQ(GetFocus(), controlHandle(13));

    destroyControl(10);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(controlHandle(10), nullptr);
    closeWindow(CHOOSER_WINDOW);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(controlHandle(12), nullptr);
}

TEST_F(Win32Ui, SkinListKeepsItsSizeWhateverItsRows)
{
    openChooser();
    HWND list = controlHandle(10);
    const int edge = GetSystemMetrics(SM_CYEDGE);
    for (int rows : {0, 3, 30}) {
        while (SendMessageA(list, LB_GETCOUNT, 0, 0) < rows)
            listBoxAppend(10, "skin" + std::to_string(SendMessageA(list, LB_GETCOUNT, 0, 0)));
        eventsUntilQuiet();
        RECT outer;
        GetWindowRect(list, &outer);
        MapWindowPoints(nullptr, windowHandle(CHOOSER_WINDOW), reinterpret_cast<POINT*>(&outer), 2);
        EXPECT_EQ(outer.left, 10) << rows << " rows";
        EXPECT_EQ(outer.top, 10) << rows << " rows";
        EXPECT_EQ(outer.right - outer.left, 128) << rows << " rows";
        EXPECT_EQ(outer.bottom - outer.top, 128) << rows << " rows";
        RECT inner;
        GetClientRect(list, &inner);
        EXPECT_EQ(inner.bottom, 128 - 2 * edge) << rows << " rows: no whole-row shrinking";
    }
}

// Runs inside the message box's own loop: notes what it sees and answers "No".
struct BoxSighting {
    HWND owner = nullptr;
    bool ringEnabled = true;
    bool dialogEnabled = true;
    bool seen = false;
};
BoxSighting sighting;

// Whichever of our windows is in front owns the box, which disables it; every
// other one is disabled while the box is open, and all come back after.
TEST_F(Win32Ui, MessageBoxDisablesOurOtherWindowsWhileOpen)
{
    for (const int front : {RING_WINDOW, CHOOSER_WINDOW}) {
        SCOPED_TRACE(front == RING_WINDOW ? "the ring in front" : "the chooser in front");
        openChooser();
        const HWND owner = windowHandle(front);
        setForegroundWindow(front);
        eventsUntilQuiet();
        ASSERT_EQ(GetForegroundWindow(), owner);
        sighting = BoxSighting{};
        PostMessageA(picture, WM_RBUTTONUP, 0, 0); // dispatched by the box's loop
        const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
            HWND box = FindWindowA("#32770", "Frage");
            if (!box || sighting.seen)
                return;
            sighting.seen = true;
            sighting.owner = GetWindow(box, GW_OWNER);
            sighting.ringEnabled = IsWindowEnabled(windowHandle(RING_WINDOW));
            sighting.dialogEnabled = IsWindowEnabled(windowHandle(CHOOSER_WINDOW));
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, IDNO)));
        });
        const BoxAnswer answer = messageBox("Frage", "Ja?\rNein?", true);
        KillTimer(nullptr, timer);
        EXPECT_EQ(answer, BoxAnswer::No);
        ASSERT_TRUE(sighting.seen);
        EXPECT_EQ(sighting.owner, owner);
        EXPECT_FALSE(sighting.ringEnabled);
        EXPECT_FALSE(sighting.dialogEnabled);
        EXPECT_TRUE(IsWindowEnabled(ring));
        EXPECT_TRUE(IsWindowEnabled(windowHandle(CHOOSER_WINDOW)));
        EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{controlEvent(PICTURE, ClickKind::RightClick)});
        closeWindow(CHOOSER_WINDOW);
    }
}

// Read back through the wide functions, the program's own texts are what they
// say on any code page: UTF-16 from their Windows-1252 bytes.
struct BoxTexts {
    std::wstring title;
    std::wstring text;
};
BoxTexts boxTexts;

TEST_F(Win32Ui, OwnTextsReachWindowsAsUtf16)
{
    createPopupMenu(SLOT_MENU);
    appendMenuEntry(SLOT_MENU, 0, "Diesen Button l\xF6schen");
    appendMenuSeparator(SLOT_MENU);
    appendMenuEntry(SLOT_MENU, 1, "Skin \xE4ndern... \x80\x84\x93");
    wchar_t text[128] = L"";
    GetMenuStringW(win32::menus[SLOT_MENU], 0, text, 128, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"Diesen Button l\u00F6schen");
    GetMenuStringW(win32::menus[SLOT_MENU], 2, text, 128, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"Skin \u00E4ndern... \u20AC\u201E\u201C");

    openChooser();
    GetWindowTextW(windowHandle(CHOOSER_WINDOW), text, 128);
    EXPECT_EQ(std::wstring(text), L"Skin \u00E4ndern...");
    GetWindowTextW(controlHandle(12), text, 128);
    EXPECT_EQ(std::wstring(text), L"Skin \u00E4ndern");
    EXPECT_TRUE(IsWindowUnicode(windowHandle(CHOOSER_WINDOW)));
    EXPECT_TRUE(IsWindowUnicode(controlHandle(12)));

    boxTexts = BoxTexts{};
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
        // Found by its class, so that a wrong title shows as a failure, not a hang.
        HWND box = FindWindowW(L"#32770", nullptr);
        DWORD process = 0;
        if (box)
            GetWindowThreadProcessId(box, &process);
        if (process != GetCurrentProcessId() || !boxTexts.title.empty())
            return;
        wchar_t found[128] = L"";
        GetWindowTextW(box, found, 128);
        boxTexts.title = found;
        GetDlgItemTextW(box, 0xFFFF, found, 128); // the box's text
        boxTexts.text = found;
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    });
    messageBox("\xDC" "berschrift \x80", "Gr\xFC\xDF" "e \x96 f\xFCr alle", false);
    KillTimer(nullptr, timer);
    EXPECT_EQ(boxTexts.title, L"\u00DCberschrift \u20AC");
    EXPECT_EQ(boxTexts.text, L"Gr\u00FC\u00DFe \u2013 f\u00FCr alle");
}

// Runs inside a chooser's own loop: answers the first dialog of the thread it finds.
struct ChooserScript {
    const char* typedName = nullptr; // typed into the file name box, then OK; cancel without
    bool titleShown = false;
};
ChooserScript chooserScript;

BOOL CALLBACK noteTitle(HWND child, LPARAM title)
{
    wchar_t text[128] = L"";
    GetWindowTextW(child, text, 128);
    if (wideFrom1252(reinterpret_cast<const char*>(title)) == text)
        chooserScript.titleShown = true;
    return TRUE;
}

BOOL CALLBACK answerChooser(HWND hwnd, LPARAM title)
{
    char name[16] = "";
    GetClassNameA(hwnd, name, sizeof(name));
    if (lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(hwnd))
        return TRUE;
    wchar_t caption[128] = L"";
    GetWindowTextW(hwnd, caption, 128);
    chooserScript.titleShown = wideFrom1252(reinterpret_cast<const char*>(title)) == caption;
    EnumChildWindows(hwnd, noteTitle, title);
    if (chooserScript.typedName) {
        SetDlgItemTextA(hwnd, 0x47C, chooserScript.typedName); // the file name box
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else {
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return FALSE;
}

const char* chooserTitle = "";

void CALLBACK chooserTimer(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), answerChooser, reinterpret_cast<LPARAM>(chooserTitle));
}

TEST_F(Win32Ui, ChoosersShowTheirTitleAndReturnTheChoice)
{
    // The current folder is the system folder, also after a file from
    // elsewhere was chosen.
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);
    EXPECT_EQ(lstrcmpiA(folder, win32::systemFolder().c_str()), 0) << folder;
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, chooserTimer);
    chooserTitle = "Programm ausw\xE4hlen";
    chooserScript = ChooserScript{};
    EXPECT_EQ(chooseProgramFile(chooserTitle, ""), "");
    EXPECT_TRUE(chooserScript.titleShown);
    chooserScript = ChooserScript{"C:\\windows\\notepad.exe"};
    EXPECT_EQ(chooseProgramFile(chooserTitle, ""), "C:\\windows\\notepad.exe");
    // A name typed alone is taken from the folder the chooser opened in.
    chooserScript = ChooserScript{"notepad.exe"};
    EXPECT_EQ(chooseProgramFile(chooserTitle, "C:\\windows\\"), "C:\\windows\\notepad.exe");
    GetCurrentDirectoryA(MAX_PATH, folder);
    EXPECT_EQ(lstrcmpiA(folder, win32::systemFolder().c_str()), 0) << folder;

    chooserTitle = "Ordner ausw\xE4hlen";
    chooserScript = ChooserScript{};
    std::string path = "unchanged";
    EXPECT_FALSE(chooseFolder(chooserTitle, path));
    EXPECT_TRUE(chooserScript.titleShown);
    EXPECT_EQ(path, "unchanged");
    KillTimer(nullptr, timer);
    EXPECT_TRUE(IsWindowEnabled(ring));
}

TEST_F(Win32Ui, PointerAndCtrlKey)
{
    SetCursorPos(321, 234);
    const ScreenPoint p = cursorPos();
    EXPECT_EQ(p.x, 321);
    EXPECT_EQ(p.y, 234);
    SetCursorPos(1000, 740);
    EXPECT_FALSE(ctrlKeyDown());
}

// Drag and drop.

// A drop handle as the shell hands it over: DROPFILES, then the names, each
// ending in a zero, and an empty name; dropped at (10, 10) of the client area.
template <typename Char>
HDROP makeDrop(const std::vector<std::basic_string<Char>>& names, BOOL nonClient = FALSE)
{
    std::size_t chars = 1;
    for (const auto& name : names)
        chars += name.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(Char));
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->pt = {10, 10};
    header->fNC = nonClient;
    header->fWide = sizeof(Char) == sizeof(wchar_t);
    Char* next = reinterpret_cast<Char*>(header + 1);
    for (const auto& name : names) {
        std::copy(name.begin(), name.end(), next);
        next += name.size() + 1;
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

bool released(HDROP drop) { return GlobalSize(drop) == 0; }

TEST_F(Win32Ui, OnlyTheRingsPictureControlsTakeFiles)
{
    openChooser();
    EXPECT_TRUE(GetWindowLongA(picture, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_FALSE(GetWindowLongA(controlHandle(11), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << "the chooser's preview";
    EXPECT_FALSE(GetWindowLongA(ring, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << "nor the background around the slots";
}

TEST_F(Win32Ui, DroppedFilesArriveAsADropEventInTheirOrder)
{
    char windowsFolder[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windowsFolder, MAX_PATH), 0u);
    const std::string folder = windowsFolder;
    const std::string file = folder + "\\notepad.exe";
    const std::wstring wideFolder(folder.begin(), folder.end());
    const std::wstring wideFile(file.begin(), file.end());
    struct Case {
        const char* name;
        HDROP drop;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"ANSI", makeDrop<char>({file, folder}), {file, folder}},
        // Explorer sends wide names; one outside the code page comes back with '?'.
        {"wide", makeDrop<wchar_t>({wideFolder, wideFile, L"C:\\x\\\x0416\x4E2D.txt"}),
         {folder, file, "C:\\x\\??.txt"}},
    };
    for (const Case& c : cases) {
        SendMessageA(picture, WM_DROPFILES, reinterpret_cast<WPARAM>(c.drop), 0);
        EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{dropEvent(PICTURE, c.paths)}) << c.name;
        EXPECT_TRUE(released(c.drop)) << c.name;
    }
    // Never a look-alike: a name the code page cannot hold arrives by its
    // short name or with '?', never with "L" for "Ł", a quote for U+FF02, a
    // slash for U+2215 or "8" for "∞".
    wchar_t temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    const std::wstring real = std::wstring(temp) + L"\x0141odz.txt";
    const std::wstring alike = std::wstring(temp) + L"Lodz.txt";
    for (const auto& [name, content] : {std::pair{real, "the dropped one"}, std::pair{alike, "its look-alike"}}) {
        HANDLE f = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, content, static_cast<DWORD>(std::strlen(content)), &written, nullptr);
        CloseHandle(f);
    }
    HDROP lookAlikes = makeDrop<wchar_t>({real, L"C:\\x\\\x0141odz.txt", L"C:\\x\\a\xFF02" L"b.txt",
                                          L"C:\\x\\a\x2215" L"b.txt", L"C:\\x\\\x221E.txt"});
    SendMessageA(picture, WM_DROPFILES, reinterpret_cast<WPARAM>(lookAlikes), 0);
    const std::vector<UiEvent> events = eventsUntilQuiet();
    ASSERT_EQ(events.size(), 1u);
    const std::vector<std::string>& paths = events[0].paths;
    ASSERT_EQ(paths.size(), 5u);
    if (paths[0].find('?') == std::string::npos) {
        // By its short name: the very file dropped.
        HANDLE f = CreateFileA(paths[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << paths[0];
        char content[32] = "";
        DWORD read = 0;
        ReadFile(f, content, sizeof(content) - 1, &read, nullptr);
        CloseHandle(f);
        EXPECT_STREQ(content, "the dropped one") << paths[0];
    }
    EXPECT_EQ(std::vector<std::string>(paths.begin() + 1, paths.end()),
              (std::vector<std::string>{"C:\\x\\?odz.txt", "C:\\x\\a?b.txt", "C:\\x\\a?b.txt", "C:\\x\\?.txt"}));
    DeleteFileW(real.c_str());
    DeleteFileW(alike.c_str());

    // The portable code tells the folder from the file by these paths.
    EXPECT_TRUE(findEntry(folder).isDirectory);
    EXPECT_TRUE(findEntry(file).found);
    EXPECT_FALSE(findEntry(file).isDirectory);
}

TEST_F(Win32Ui, ADropOutsideTheClientAreaOrOnADisabledRingIsLetGo)
{
    HDROP outside = makeDrop<char>({"C:\\a.txt"}, TRUE);
    SendMessageA(picture, WM_DROPFILES, reinterpret_cast<WPARAM>(outside), 0);
    EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{});
    EXPECT_TRUE(released(outside));

    // A message box disables the ring; its own loop dispatches the drop.
    setForegroundWindow(RING_WINDOW);
    HDROP duringBox = makeDrop<char>({"C:\\a.txt"});
    PostMessageA(picture, WM_DROPFILES, reinterpret_cast<WPARAM>(duringBox), 0);
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
        if (HWND box = FindWindowA("#32770", "Error"))
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    });
    messageBox("Error", "Text", false);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(released(duringBox));
    EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{});

    // So does a popup menu.
    createPopupMenu(SLOT_MENU);
    appendMenuEntry(SLOT_MENU, 0, "entry");
    HDROP duringMenu = makeDrop<char>({"C:\\a.txt"});
    PostMessageA(picture, WM_DROPFILES, reinterpret_cast<WPARAM>(duringMenu), 0);
    const UINT_PTR closer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    setForegroundWindow(RING_WINDOW);
    showPopupMenu(SLOT_MENU, RING_WINDOW, 150, 150);
    KillTimer(nullptr, closer);
    EXPECT_TRUE(released(duringMenu));
    EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{});
}

TEST_F(Win32Ui, ADragShowsTheMoveCursorAndEndsOnTheControlUnderTheRelease)
{
    // PICTURE stands at (100, 0) of the ring, the second one at (0, 100).
    createPictureControl(4, RING_WINDOW, 0, 100, 64, 64);
    const int farX = 5 + GetSystemMetrics(SM_CXDRAG) + 5;
    struct Case {
        const char* name;
        POINT release; // in PICTURE's client coordinates
        int target;
    } cases[] = {
        {"onto the other control", {-100 + 10, 100 + 10}, 4},
        {"back onto itself", {20, 20}, PICTURE},
        {"onto the ring's background", {-60, 20}, -1},
        {"outside the ring", {-300, -300}, -1},
    };
    for (const Case& c : cases) {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        PostMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageA(picture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(farX, 5));
        EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{controlEvent(PICTURE, ClickKind::DragStart)}) << c.name;
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEALL)) << c.name;
        EXPECT_EQ(GetCapture(), picture) << c.name;
        PostMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(c.release.x, c.release.y));
        EXPECT_EQ(eventsUntilQuiet(), std::vector<UiEvent>{slotDragEvent(PICTURE, c.target)}) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
    }
}

} // namespace
