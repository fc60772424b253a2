// Keys, buttons and the wheel on Win32: the state of Ctrl, the session's last
// input, and what else the user does while Ctrl is down. No hook and no
// hotkey: raw input is registered only while a Ctrl key is down, and the
// key state is read without a wait of its own.
#include <windows.h>

#include <array>
#include <utility>
#include <vector>

#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace {

// Raw input's top-level collections: generic desktop page, mouse and keyboard.
// https://learn.microsoft.com/windows/win32/inputdev/about-raw-input
constexpr USHORT GENERIC_DESKTOP = 0x01;
constexpr USHORT GENERIC_MOUSE = 0x02;
constexpr USHORT GENERIC_KEYBOARD = 0x06;

// The mouse buttons among the virtual keys, and raw input's flags for their presses.
constexpr std::array<int, 5> BUTTON_KEYS{VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
constexpr std::array<USHORT, 5> BUTTON_DOWN_FLAGS{RI_MOUSE_LEFT_BUTTON_DOWN, RI_MOUSE_RIGHT_BUTTON_DOWN,
                                                   RI_MOUSE_MIDDLE_BUTTON_DOWN, RI_MOUSE_BUTTON_4_DOWN,
                                                   RI_MOUSE_BUTTON_5_DOWN};
// The key state is read at most this often while the watch runs: raw input
// reports at once, the key state is the fallback for what it cannot see.
constexpr DWORD SCAN_INTERVAL = 25; // milliseconds

bool watching = false;
bool rawRegistered = false;
std::vector<OtherInput> seen;
// Buttons already down when the watch began, or whose press has been
// reported: their state says nothing new until they come up.
std::array<bool, BUTTON_KEYS.size()> buttonKnown{};
// Buttons whose press raw input reported since the last scan.
std::array<bool, BUTTON_KEYS.size()> buttonReported{};
DWORD lastScan = 0;
// Keys down when the previous watch began and not seen up since. Such a key
// still down, and not pressed again, at the next start is taken as stuck (its
// release went to another desktop or a remote session): it would otherwise
// keep the ring away for good.
std::array<bool, 256> downAtLastStart{};

bool isCtrlKey(int vk) { return vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL; }

bool isButtonKey(int vk)
{
    for (int b : BUTTON_KEYS)
        if (b == vk)
            return true;
    return false;
}

// Keys that never stand for a key the user holds: none, a packet of text
// typed by a program, and the last code, which means none.
bool isKeyToRead(int vk) { return vk > 0 && vk < 0xFF && vk != VK_PACKET && !isCtrlKey(vk) && !isButtonKey(vk); }

ScreenPoint pointer()
{
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
}

// Reads every key and button. The low bit, "pressed since the previous call
// in the session", is unreliable (another program's call takes it), so it
// only ever adds what raw input may have missed. The first scan of a watch
// counts the keys down now, but for those stuck since the previous watch.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-getasynckeystate
bool scanKeys(bool first)
{
    bool keyDown = false;
    for (int vk = 1; vk < 0xFF; ++vk) {
        if (!isKeyToRead(vk))
            continue;
        const SHORT state = GetAsyncKeyState(vk);
        const bool down = (state & 0x8000) != 0;
        if (first) {
            // Pressed again since the previous watch read it: held, not stuck.
            keyDown = keyDown || (down && (!downAtLastStart[static_cast<std::size_t>(vk)] || (state & 1)));
            downAtLastStart[static_cast<std::size_t>(vk)] = down;
        } else {
            // A key down since the start says nothing new until it is pressed again.
            std::size_t k = static_cast<std::size_t>(vk);
            keyDown = keyDown || (down && !downAtLastStart[k]) || (state & 1);
            downAtLastStart[k] = downAtLastStart[k] && down;
        }
    }
    if (keyDown && !first)
        seen.push_back({OtherInputKind::Key, {}});
    for (std::size_t b = 0; b < BUTTON_KEYS.size(); ++b) {
        const SHORT state = GetAsyncKeyState(BUTTON_KEYS[b]);
        const bool down = (state & 0x8000) != 0;
        if (first) {
            buttonKnown[b] = down;
        } else if (!buttonReported[b] && ((down && !buttonKnown[b]) || (state & 1))) {
            seen.push_back({OtherInputKind::Button, pointer()});
            buttonKnown[b] = down;
        } else if (!down) {
            buttonKnown[b] = false;
        }
        buttonReported[b] = false;
    }
    lastScan = GetTickCount();
    return keyDown;
}

void takeRawInput(HRAWINPUT handle)
{
    RAWINPUT input{};
    UINT size = sizeof(input);
    if (GetRawInputData(handle, RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1))
        return;
    if (input.header.dwType == RIM_TYPEKEYBOARD) {
        const RAWKEYBOARD& key = input.data.keyboard;
        // AltGr comes as a left Ctrl and a right Alt: the Alt is the other key.
        if (!(key.Flags & RI_KEY_BREAK) && !isCtrlKey(key.VKey))
            seen.push_back({OtherInputKind::Key, {}});
    } else if (input.header.dwType == RIM_TYPEMOUSE) {
        const USHORT flags = input.data.mouse.usButtonFlags;
        for (std::size_t b = 0; b < BUTTON_DOWN_FLAGS.size(); ++b) {
            if (flags & BUTTON_DOWN_FLAGS[b]) {
                // Where the pointer was when the press was made, not now.
                // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-getmessagepos
                const DWORD at = GetMessagePos();
                seen.push_back({OtherInputKind::Button,
                                {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))}});
                buttonReported[b] = true;
                buttonKnown[b] = true;
            }
        }
        if (flags & (RI_MOUSE_WHEEL | RI_MOUSE_HWHEEL))
            seen.push_back({OtherInputKind::Wheel, {}});
    }
}

// Raw input from every keyboard and mouse, also while another program is in
// front (RIDEV_INPUTSINK needs a target window: the anchor). Input to an
// elevated program's windows is not delivered (User Interface Privilege
// Isolation); GetAsyncKeyState then reads Ctrl as up too, so no ring shows.
// https://learn.microsoft.com/windows/win32/api/winuser/ns-winuser-rawinputdevice
bool registerRawInput(bool on)
{
    HWND target = on ? windowHandle(ANCHOR_WINDOW) : nullptr;
    if (on && !target)
        return false;
    const DWORD flags = on ? RIDEV_INPUTSINK : RIDEV_REMOVE;
    RAWINPUTDEVICE devices[2] = {{GENERIC_DESKTOP, GENERIC_KEYBOARD, flags, target},
                                 {GENERIC_DESKTOP, GENERIC_MOUSE, flags, target}};
    return RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE)) != FALSE;
}

} // namespace

namespace win32 {

bool takeInputMessage(UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INPUT)
        return false;
    if (watching)
        takeRawInput(reinterpret_cast<HRAWINPUT>(lParam));
    return true;
}

void stopWatchingInput()
{
    if (rawRegistered)
        registerRawInput(false);
    rawRegistered = false;
    watching = false;
    seen.clear();
}

} // namespace win32

// Only the down bit: a tap between two reads is no hold. Zero while another
// desktop is in front (a consent prompt, the lock screen) or the foreground
// window is an elevated program's (User Interface Privilege Isolation): Ctrl
// then reads as up and no ring comes.
bool ctrlKeyDown() { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; }

std::uint64_t lastInputTick()
{
    // dwTime is GetTickCount's 32 bits; the distance back from now is exact
    // across the 49-day wrap. Session-wide, whichever program got the input.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-getlastinputinfo
    LASTINPUTINFO info{sizeof(info), 0};
    const ULONGLONG now = GetTickCount64();
    if (!GetLastInputInfo(&info))
        return 0;
    const DWORD back = static_cast<DWORD>(now) - info.dwTime;
    return back > now ? 0 : now - back;
}

bool startInputWatch()
{
    seen.clear();
    buttonReported.fill(false);
    rawRegistered = registerRawInput(true);
    watching = true;
    return !scanKeys(true);
}

std::vector<OtherInput> takeOtherInput()
{
    if (!watching)
        return {};
    if (GetTickCount() - lastScan >= SCAN_INTERVAL)
        scanKeys(false);
    return std::exchange(seen, {});
}

void stopInputWatch() { win32::stopWatchingInput(); }
