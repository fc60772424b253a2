// Controls on Win32: the picture control that every slot button and the
// skin chooser's preview is, the one tooltip window for all controls, list
// boxes and push buttons.
#include <windows.h>
#include <windowsx.h>
#include <commctrl.h>

#include <cstdlib>
#include <cstring>

#include "platform/text_1252.h"
#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace win32 {

ControlState* controlStateOf(HWND hwnd)
{
    auto it = controls.find(GetDlgCtrlID(hwnd) - CONTROL_ID_OFFSET);
    return it != controls.end() && it->second.hwnd == hwnd ? &it->second : nullptr;
}

HBITMAP createDib(int width, int height, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// Reads a 32-bit top-down DIB back as an RGB picture.
Picture rgbPictureFromBgrx(const std::uint8_t* bits, int width, int height)
{
    Picture picture = makePicture(width, height, false);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i) {
        picture.pixels[i * 3] = bits[i * 4 + 2];
        picture.pixels[i * 3 + 1] = bits[i * 4 + 1];
        picture.pixels[i * 3 + 2] = bits[i * 4];
    }
    return picture;
}

} // namespace win32

using namespace win32;

namespace {

WNDPROC staticProc = nullptr;

// Draws the control's picture over its parent's background, through a buffer.
void paintPictureControl(HWND hwnd, const ControlState& state, HDC target)
{
    RECT client;
    GetClientRect(hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    void* bufferBits = nullptr;
    HBITMAP buffer = createDib(client.right, client.bottom, &bufferBits);
    if (!buffer)
        return;
    HDC bufferDc = CreateCompatibleDC(target);
    HGDIOBJ oldBuffer = SelectObject(bufferDc, buffer);

    // The parent paints its background into the buffer, shifted to where the control sits.
    POINT origin{0, 0};
    MapWindowPoints(hwnd, GetParent(hwnd), &origin, 1);
    POINT oldOrigin;
    SetViewportOrgEx(bufferDc, -origin.x, -origin.y, &oldOrigin);
    SendMessageA(GetParent(hwnd), WM_ERASEBKGND, reinterpret_cast<WPARAM>(bufferDc), 0);
    SetViewportOrgEx(bufferDc, oldOrigin.x, oldOrigin.y, nullptr);

    if (state.picture) {
        HDC pictureDc = CreateCompatibleDC(target);
        HGDIOBJ oldPicture = SelectObject(pictureDc, state.picture);
        if (!state.pictureHasAlpha) {
            BitBlt(bufferDc, 0, 0, state.pictureWidth, state.pictureHeight, pictureDc, 0, 0, SRCCOPY);
        } else if (alphaBlend) {
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            alphaBlend(bufferDc, 0, 0, state.pictureWidth, state.pictureHeight, pictureDc, 0, 0,
                       state.pictureWidth, state.pictureHeight, blend);
        }
        SelectObject(pictureDc, oldPicture);
        DeleteDC(pictureDc);
    }
    BitBlt(target, 0, 0, client.right, client.bottom, bufferDc, 0, 0, SRCCOPY);
    SelectObject(bufferDc, oldBuffer);
    DeleteDC(bufferDc);
    DeleteObject(buffer);
}

void removeTool(ControlState& state)
{
    if (!state.hasTool || !tooltip)
        return;
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = GetParent(state.hwnd);
    tool.uId = reinterpret_cast<UINT_PTR>(state.hwnd);
    SendMessageA(tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    state.hasTool = false;
}

void releaseControlPicture(ControlState& state)
{
    if (state.picture)
        DeleteObject(state.picture);
    state.picture = nullptr;
}

void createControl(int control, int window, ControlKind kind, const wchar_t* className, DWORD exStyle,
                   DWORD style, int x, int y, int width, int height, const std::string& text)
{
    auto parent = windows.find(window);
    if (parent == windows.end())
        return;
    const bool onDialog = parent->second.kind == WindowKind::Dialog;
    if (onDialog)
        style |= WS_TABSTOP;
    // Unicode controls: a button's own text arrives as UTF-16, and list rows
    // sent as ANSI are converted from the system's code page as they came.
    HWND hwnd = CreateWindowExW(exStyle, className, wideFrom1252(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y,
                                width, height, parent->second.hwnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(control + CONTROL_ID_OFFSET)),
                                instance, nullptr);
    if (!hwnd)
        return;
    if (onDialog)
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    ControlState state;
    state.hwnd = hwnd;
    state.window = window;
    state.kind = kind;
    auto old = controls.find(control);
    if (old != controls.end())
        destroyControlState(old->second);
    controls[control] = state;
}

// The picture control beside `from` on the same window under a point given in
// from's client coordinates, or -1.
int pictureControlAt(HWND from, POINT at)
{
    ClientToScreen(from, &at);
    for (const auto& [number, state] : controls) {
        RECT area;
        if (state.kind == ControlKind::Picture && GetParent(state.hwnd) == GetParent(from) &&
            GetWindowRect(state.hwnd, &area) && PtInRect(&area, at))
            return number;
    }
    return -1;
}

// A left click on a slot or a folder-ring entry makes velquor the foreground
// process at once. The button's release is the last input, and it went to
// velquor: Windows allows the take now, and only until the next input to
// another program (the held Ctrl repeats about 30 times a second), so it
// comes before anything that may wait (a look at a drive). Its answer is
// checked: what the click starts keeps the foreground only when it worked.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setforegroundwindow
void takeForegroundAtClick(int window, UiEvent& click)
{
    auto parent = windows.find(window);
    if (parent == windows.end() || parent->second.kind != WindowKind::Ring)
        return;
    const ForegroundHandle before = foregroundHandle();
    if (takeForeground())
        click.foregroundFrom = before;
}

// Ends a left press: nothing more is reported for it, and the capture goes.
void endPress(HWND hwnd, ControlState& state)
{
    state.dragArmed = false;
    state.clickArmed = false;
    state.dragging = false;
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

} // namespace

namespace win32 {

// Picture controls are "STATIC" controls with SS_NOTIFY; this takes over their
// painting and reports the mouse clicks the static control does not, the left
// click at the release so that a drag never is one, the drag to another
// picture control and the files dropped on it.
LRESULT CALLBACK pictureControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlState* state = controlStateOf(hwnd);
    if (state) {
        const int control = GetDlgCtrlID(hwnd) - CONTROL_ID_OFFSET;
        // The release ending a right double click is swallowed only when it is
        // the next thing here: a new right press, or the right button seen up,
        // means that it went to another window.
        if (state->rightDoublePressed && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST &&
            message != WM_RBUTTONUP && (message == WM_RBUTTONDOWN || !(GET_KEYSTATE_WPARAM(wParam) & MK_RBUTTON)))
            state->rightDoublePressed = false;
        switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            paintPictureControl(hwnd, *state, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            state->pressPoint = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            state->dragArmed = true;
            state->dragging = false;
            // The second press of a double click is reported as such and never
            // ends as a click of its own.
            state->clickArmed = message == WM_LBUTTONDOWN;
            // The release is seen wherever it happens.
            SetCapture(hwnd);
            break;
        case WM_LBUTTONUP: {
            const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT client;
            GetClientRect(hwnd, &client);
            if (state->dragging) {
                UiEvent e;
                e.kind = UiEventKind::SlotDragEvent;
                e.control = control;
                e.target = pictureControlAt(hwnd, at);
                pendingEvents.push_back(e);
            } else if (state->clickArmed && PtInRect(&client, at)) {
                pushControlEvent(control, ClickKind::LeftClick);
                takeForegroundAtClick(state->window, pendingEvents.back());
            }
            endPress(hwnd, *state);
            break;
        }
        case WM_CAPTURECHANGED:
            // Taken by another window (a box, a menu): the press ends unreported.
            if (reinterpret_cast<HWND>(lParam) != hwnd)
                endPress(hwnd, *state);
            break;
        case WM_MOUSEMOVE:
            if (state->dragArmed && (wParam & MK_LBUTTON)) {
                const int dx = std::abs(GET_X_LPARAM(lParam) - state->pressPoint.x);
                const int dy = std::abs(GET_Y_LPARAM(lParam) - state->pressPoint.y);
                if (dx > GetSystemMetrics(SM_CXDRAG) || dy > GetSystemMetrics(SM_CYDRAG)) {
                    state->dragArmed = false;
                    state->clickArmed = false;
                    state->dragging = true;
                    pushControlEvent(control, ClickKind::DragStart);
                }
            }
            // While the mouse is captured no WM_SETCURSOR comes: the cursor is set here.
            if (state->dragging)
                SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
            break;
        case WM_DROPFILES:
            takeDrop(hwnd, control, reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_RBUTTONDBLCLK:
            state->rightDoublePressed = true;
            pushControlEvent(control, ClickKind::RightDoubleClick);
            break;
        case WM_RBUTTONUP:
            if (state->rightDoublePressed)
                state->rightDoublePressed = false;
            else
                pushControlEvent(control, ClickKind::RightClick);
            break;
        }
    }
    return CallWindowProcW(staticProc, hwnd, message, wParam, lParam);
}

void destroyControlState(ControlState& state)
{
    removeTool(state);
    DestroyWindow(state.hwnd);
    releaseControlPicture(state);
}

void destroyTooltip()
{
    if (tooltip)
        DestroyWindow(tooltip);
    tooltip = nullptr;
    for (auto& [number, state] : controls)
        state.hasTool = false;
}

} // namespace win32

std::vector<std::uint8_t> premultipliedCopy(const Picture& picture)
{
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    const int channels = channelsOf(picture);
    std::vector<std::uint8_t> bgra(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &picture.pixels[i * channels];
        const std::uint8_t alpha = picture.hasAlpha ? p[3] : 255;
        bgra[i * 4] = premultiplyChannel(p[2], alpha);
        bgra[i * 4 + 1] = premultiplyChannel(p[1], alpha);
        bgra[i * 4 + 2] = premultiplyChannel(p[0], alpha);
        bgra[i * 4 + 3] = alpha;
    }
    return bgra;
}

HWND controlHandle(int control)
{
    auto it = controls.find(control);
    return it != controls.end() ? it->second.hwnd : nullptr;
}

void createPictureControl(int control, int window, int x, int y, int width, int height)
{
    createControl(control, window, ControlKind::Picture, L"STATIC", 0, SS_NOTIFY, x, y, width, height, "");
    HWND hwnd = controlHandle(control);
    if (!hwnd)
        return;
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pictureControlProc)));
    if (!staticProc)
        staticProc = previous;
    auto parent = windows.find(window);
    if (parent != windows.end() && parent->second.kind == WindowKind::Ring)
        acceptDrops(hwnd);
}

void setControlPicture(int control, const Picture* picture)
{
    auto it = controls.find(control);
    if (it == controls.end() || it->second.kind != ControlKind::Picture)
        return;
    ControlState& state = it->second;
    // The copy is made before any handle: memory that runs out here leaves
    // the control as it was, with nothing half-made.
    const std::vector<std::uint8_t> copy = picture ? premultipliedCopy(*picture) : std::vector<std::uint8_t>();
    releaseControlPicture(state);
    if (picture) {
        void* bits = nullptr;
        state.picture = picture->width > 0 && picture->height > 0
                            ? createDib(picture->width, picture->height, &bits)
                            : nullptr;
        if (state.picture)
            std::memcpy(bits, copy.data(), copy.size());
        state.pictureHasAlpha = picture->hasAlpha;
        state.pictureWidth = picture->width;
        state.pictureHeight = picture->height;
        SetWindowPos(state.hwnd, nullptr, 0, 0, picture->width, picture->height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Repaints the parent's background under the control, then the picture.
    RECT area;
    GetWindowRect(state.hwnd, &area);
    MapWindowPoints(nullptr, GetParent(state.hwnd), reinterpret_cast<POINT*>(&area), 2);
    InvalidateRect(GetParent(state.hwnd), &area, TRUE);
    InvalidateRect(state.hwnd, nullptr, TRUE);
}

namespace {

// The tooltip of a control; false when there is no tooltip window.
bool ensureTooltip()
{
    if (!tooltip) {
        tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  windowHandle(ANCHOR_WINDOW), nullptr, instance, nullptr);
        if (!tooltip)
            return false;
        SetWindowPos(tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return true;
}

} // namespace

// The tooltip control would turn an A text into UTF-16 by the code page too.
void setControlTooltip(int control, const std::string& text) { setControlTooltip(control, widePath(text)); }

void setControlTooltip(int control, const std::u16string& text)
{
    // A folder-ring entry's exact name: the tooltip control keeps its texts
    // in UTF-16 and takes the W messages whatever its window's class.
    // https://learn.microsoft.com/windows/win32/controls/ttm-addtool
    auto it = controls.find(control);
    if (it == controls.end() || !ensureTooltip())
        return;
    std::wstring wide(text.begin(), text.end());
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(it->second.hwnd);
    tool.uId = reinterpret_cast<UINT_PTR>(it->second.hwnd);
    tool.hinst = instance;
    tool.lpszText = wide.data();
    if (it->second.hasTool) {
        SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        it->second.hasTool = SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
    }
}

void createListBox(int control, int window, int x, int y, int width, int height)
{
    createControl(control, window, ControlKind::ListBox, L"LISTBOX", WS_EX_CLIENTEDGE,
                  WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, x, y, width, height, "");
}

void listBoxAppend(int control, const std::string& text)
{
    SendMessageA(controlHandle(control), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int listBoxSelection(int control)
{
    const LRESULT row = SendMessageA(controlHandle(control), LB_GETCURSEL, 0, 0);
    return row == LB_ERR ? -1 : static_cast<int>(row);
}

void createButton(int control, int window, int x, int y, int width, int height, const std::string& text)
{
    createControl(control, window, ControlKind::Button, L"BUTTON", 0, BS_PUSHBUTTON, x, y, width, height, text);
}

void destroyControl(int control)
{
    auto it = controls.find(control);
    if (it == controls.end())
        return;
    destroyControlState(it->second);
    controls.erase(it);
}

void focusControl(int control) { SetFocus(controlHandle(control)); }
