#include "platform/scripted_ui.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include <sys/stat.h>

#include "platform/text_1252.h"

ScriptedUi scriptedUi;
std::vector<std::string> scriptedUiFaults;

void resetScriptedUi() { scriptedUi = ScriptedUi{}; }

std::vector<std::string> scriptedCalls(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : scriptedUi.log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

ScriptedLiveCounts scriptedLiveCounts()
{
    ScriptedLiveCounts counts;
    counts.windows = static_cast<int>(scriptedUi.windows.size());
    counts.controls = static_cast<int>(scriptedUi.controls.size());
    for (const auto& [number, control] : scriptedUi.controls) {
        counts.controlPictures += control.picture ? 1 : 0;
        counts.tooltips += control.tooltip.empty() ? 0 : 1;
    }
    counts.menus = static_cast<int>(scriptedUi.menus.size());
    return counts;
}

std::string scriptedUtf8(const std::u16string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

static void record(const std::string& line)
{
    scriptedUi.log.push_back(line);
    if (scriptedUi.onCall)
        scriptedUi.onCall(line);
}

static std::string numbers(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values)
        text += " " + std::to_string(v);
    return text;
}

namespace {

void fault(const std::string& call, const char* what, int number)
{
    scriptedUiFaults.push_back(call + ": no " + what + " " + std::to_string(number));
}

// The live window or control under a number; a fault of the call when there is none.
ScriptedWindow* liveWindow(int window, const std::string& call)
{
    auto it = scriptedUi.windows.find(window);
    if (it != scriptedUi.windows.end())
        return &it->second;
    fault(call, "window", window);
    return nullptr;
}

ScriptedControl* liveControl(int control, const std::string& call)
{
    auto it = scriptedUi.controls.find(control);
    if (it != scriptedUi.controls.end())
        return &it->second;
    fault(call, "control", control);
    return nullptr;
}

std::vector<ScriptedMenuEntry>* liveMenu(int menu, const std::string& call)
{
    auto it = scriptedUi.menus.find(menu);
    if (it != scriptedUi.menus.end())
        return &it->second;
    fault(call, "menu", menu);
    return nullptr;
}

void releaseControlPicture(ScriptedControl& control)
{
    if (control.picture)
        ++scriptedUi.destroyed.pictures;
    control.picture.reset();
}

std::map<int, ScriptedControl>::iterator eraseControl(std::map<int, ScriptedControl>::iterator it)
{
    releaseControlPicture(it->second);
    ++scriptedUi.destroyed.controls;
    return scriptedUi.controls.erase(it);
}

// Destroys a window with its controls, as DestroyWindow destroys the children.
void eraseWindow(int window)
{
    for (auto it = scriptedUi.controls.begin(); it != scriptedUi.controls.end();)
        it = it->second.window == window ? eraseControl(it) : std::next(it);
    if (scriptedUi.windows.erase(window))
        ++scriptedUi.destroyed.windows;
}

void addControl(int control, const ScriptedControl& c, const std::string& call)
{
    if (!liveWindow(c.window, call))
        return;
    auto old = scriptedUi.controls.find(control);
    if (old != scriptedUi.controls.end())
        eraseControl(old);
    scriptedUi.controls[control] = c;
    ++scriptedUi.created.controls;
}

} // namespace

void initPlatform() { record("initPlatform"); }

// Every window, control and menu goes, as the Win32 layer destroys them.
void releasePlatform()
{
    while (!scriptedUi.windows.empty())
        eraseWindow(scriptedUi.windows.begin()->first);
    scriptedUi.destroyed.menus += static_cast<int>(scriptedUi.menus.size());
    scriptedUi.menus.clear();
    record("releasePlatform");
}

void endProcess(int exitCode)
{
    record("endProcess" + numbers({exitCode}));
    throw ProcessEnded{exitCode};
}

void onSessionEnd(void (*handler)(bool, bool))
{
    record("onSessionEnd");
    scriptedUi.sessionEndHandler = handler;
}

void endScriptedSession(bool ending, bool closeApp)
{
    record(std::string("endSession ") + (ending ? "1" : "0") + (closeApp ? " closeapp" : ""));
    if (scriptedUi.sessionEndHandler)
        scriptedUi.sessionEndHandler(ending, closeApp);
}

namespace {

// The moment the next wait ends at, before clock + timeout: a timed event, or
// input while the watch runs.
std::optional<std::uint64_t> wakeBefore(std::uint64_t end)
{
    std::optional<std::uint64_t> wake;
    if (!scriptedUi.eventsAt.empty() && scriptedUi.eventsAt.front().first <= end)
        wake = std::max(scriptedUi.eventsAt.front().first, scriptedUi.clock);
    if (scriptedUi.watching)
        for (const ScriptedInput& in : scriptedUi.input)
            if (in.at > scriptedUi.clock && in.at <= end) {
                if (!wake || in.at < *wake)
                    wake = in.at;
                break;
            }
    return wake;
}

} // namespace

namespace {

// As the Win32 layer hands a left click on a ring's picture control over:
// the foreground taken at the button's release.
UiEvent delivered(UiEvent e)
{
    auto control = scriptedUi.controls.find(e.control);
    if (e.kind != UiEventKind::ControlEvent || e.click != ClickKind::LeftClick || e.foregroundFrom ||
        control == scriptedUi.controls.end() || control->second.kind != "picture")
        return e;
    auto window = scriptedUi.windows.find(control->second.window);
    if (window != scriptedUi.windows.end() && window->second.kind == WindowKind::Ring) {
        const ForegroundHandle before = foregroundHandle();
        if (takeForeground())
            e.foregroundFrom = before;
    }
    return e;
}

} // namespace

UiEvent waitEvent(int timeoutMs)
{
    record("waitEvent" + numbers({timeoutMs}));
    if (scriptedUi.events.empty()) {
        const bool endless = timeoutMs == WAIT_FOREVER;
        const std::uint64_t end = endless ? UINT64_MAX : scriptedUi.clock + static_cast<std::uint64_t>(timeoutMs);
        if (const std::optional<std::uint64_t> wake = wakeBefore(end)) {
            scriptedUi.clock = *wake;
            if (!scriptedUi.eventsAt.empty() && scriptedUi.eventsAt.front().first <= *wake) {
                scriptedUi.dryWaits = 0;
                UiEvent e = scriptedUi.eventsAt.front().second;
                scriptedUi.eventsAt.pop_front();
                return delivered(e);
            }
            return UiEvent{};
        }
        if (endless || ++scriptedUi.dryWaits > scriptedUi.dryWaitLimit)
            throw ScriptExhausted{};
        scriptedUi.clock = end;
        return UiEvent{};
    }
    scriptedUi.dryWaits = 0;
    UiEvent e = scriptedUi.events.front();
    scriptedUi.events.pop_front();
    return delivered(e);
}

void openWindow(int window, WindowKind kind, int x, int y, int width, int height,
                const std::string& title, int owner)
{
    ScriptedWindow w;
    w.kind = kind;
    w.rect = {x, y, width, height};
    w.title = title;
    w.owner = owner;
    eraseWindow(window);
    scriptedUi.windows[window] = w;
    ++scriptedUi.created.windows;
    record("openWindow" + numbers({window, static_cast<int>(kind), x, y, width, height, owner}) + " " + title);
}

void closeWindow(int window)
{
    eraseWindow(window);
    record("closeWindow" + numbers({window}));
}

void setWindowTopmost(int window)
{
    if (ScriptedWindow* w = liveWindow(window, "setWindowTopmost"))
        w->topmost = true;
    record("setWindowTopmost" + numbers({window}));
}

void setWindowBackground(int window, std::uint32_t rgb)
{
    if (ScriptedWindow* w = liveWindow(window, "setWindowBackground"))
        w->background = rgb;
    record("setWindowBackground" + numbers({window, static_cast<int>(rgb)}));
}

void makeWindowLayered(int window, std::uint32_t keyRgb)
{
    if (ScriptedWindow* w = liveWindow(window, "makeWindowLayered")) {
        w->layered = true;
        w->colourKey = keyRgb;
    }
    record("makeWindowLayered" + numbers({window, static_cast<int>(keyRgb)}));
}

void moveWindow(int window, int x, int y, int width, int height)
{
    if (ScriptedWindow* w = liveWindow(window, "moveWindow"))
        w->rect = {x, y, width, height};
    record("moveWindow" + numbers({window, x, y, width, height}));
}

ScreenRect windowRect(int window)
{
    record("windowRect" + numbers({window}));
    const ScriptedWindow* w = liveWindow(window, "windowRect");
    return w ? w->rect : ScreenRect{};
}

ScreenRect clientSize(int window)
{
    record("clientSize" + numbers({window}));
    const ScriptedWindow* w = liveWindow(window, "clientSize");
    return w ? ScreenRect{0, 0, w->rect.width, w->rect.height} : ScreenRect{};
}

void setForegroundWindow(int window)
{
    liveWindow(window, "setForegroundWindow");
    record("setForegroundWindow" + numbers({window}));
}

void createPictureControl(int control, int window, int x, int y, int width, int height)
{
    ScriptedControl c;
    c.window = window;
    c.kind = "picture";
    c.rect = {x, y, width, height};
    addControl(control, c, "createPictureControl");
    record("createPictureControl" + numbers({control, window, x, y, width, height}));
}

void setControlPicture(int control, const Picture* picture)
{
    ScriptedControl* c = liveControl(control, "setControlPicture");
    if (c && c->kind != "picture") {
        scriptedUiFaults.push_back("setControlPicture: control " + std::to_string(control) + " is a " + c->kind);
        c = nullptr;
    }
    if (c) {
        releaseControlPicture(*c);
        if (picture) {
            c->picture = *picture;
            c->rect.width = picture->width;
            c->rect.height = picture->height;
            ++scriptedUi.created.pictures;
        }
    }
    record("setControlPicture" + numbers({control}) + (picture ? numbers({picture->width, picture->height}) : " none"));
}

void setControlTooltip(int control, const std::string& text)
{
    if (ScriptedControl* c = liveControl(control, "setControlTooltip"))
        c->tooltip = text;
    record("setControlTooltip" + numbers({control}) + " " + text);
}

void setControlTooltip(int control, const std::u16string& text)
{
    const std::string shown = scriptedUtf8(text);
    if (ScriptedControl* c = liveControl(control, "setControlTooltip"))
        c->tooltip = shown;
    record("setControlTooltip" + numbers({control}) + " " + shown);
}

void createListBox(int control, int window, int x, int y, int width, int height)
{
    ScriptedControl c;
    c.window = window;
    c.kind = "listbox";
    c.rect = {x, y, width, height};
    addControl(control, c, "createListBox");
    record("createListBox" + numbers({control, window, x, y, width, height}));
}

void listBoxAppend(int control, const std::string& text)
{
    if (ScriptedControl* c = liveControl(control, "listBoxAppend"))
        c->rows.push_back(text);
    record("listBoxAppend" + numbers({control}) + " " + text);
}

int listBoxSelection(int control)
{
    record("listBoxSelection" + numbers({control}));
    const ScriptedControl* c = liveControl(control, "listBoxSelection");
    return c ? c->selection : -1;
}

void createButton(int control, int window, int x, int y, int width, int height, const std::string& text)
{
    ScriptedControl c;
    c.window = window;
    c.kind = "button";
    c.rect = {x, y, width, height};
    c.text = text;
    addControl(control, c, "createButton");
    record("createButton" + numbers({control, window, x, y, width, height}) + " " + text);
}

void destroyControl(int control)
{
    auto it = scriptedUi.controls.find(control);
    if (it != scriptedUi.controls.end())
        eraseControl(it);
    record("destroyControl" + numbers({control}));
}

void focusControl(int control)
{
    liveControl(control, "focusControl");
    record("focusControl" + numbers({control}));
}

void createPopupMenu(int menu)
{
    if (scriptedUi.menus.count(menu))
        ++scriptedUi.destroyed.menus;
    scriptedUi.menus[menu].clear();
    ++scriptedUi.created.menus;
    record("createPopupMenu" + numbers({menu}));
}

void appendMenuEntry(int menu, int id, const std::string& text)
{
    if (std::vector<ScriptedMenuEntry>* entries = liveMenu(menu, "appendMenuEntry"))
        entries->push_back({id, text});
    record("appendMenuEntry" + numbers({menu, id}) + " " + text);
}

void appendMenuSeparator(int menu)
{
    if (std::vector<ScriptedMenuEntry>* entries = liveMenu(menu, "appendMenuSeparator"))
        entries->push_back({-1, ""});
    record("appendMenuSeparator" + numbers({menu}));
}

bool showPopupMenu(int menu, int window, int x, int y)
{
    liveMenu(menu, "showPopupMenu");
    liveWindow(window, "showPopupMenu");
    record("showPopupMenu" + numbers({menu, window, x, y}));
    if (scriptedUi.menuEscapes.empty())
        return false;
    const bool escaped = scriptedUi.menuEscapes.front();
    scriptedUi.menuEscapes.pop_front();
    return escaped;
}

void checkMenuEntry(int menu, int id, bool checked)
{
    if (std::vector<ScriptedMenuEntry>* entries = liveMenu(menu, "checkMenuEntry"))
        for (ScriptedMenuEntry& entry : *entries)
            if (entry.id == id)
                entry.checked = checked;
    record("checkMenuEntry" + numbers({menu, id, checked ? 1 : 0}));
}

BoxAnswer messageBox(const std::string& title, const std::string& text, bool yesNo)
{
    record("messageBox " + title + "|" + text + (yesNo ? "|yesno" : "|ok"));
    if (scriptedUi.boxAnswers.empty())
        return yesNo ? BoxAnswer::No : BoxAnswer::Ok;
    BoxAnswer a = scriptedUi.boxAnswers.front();
    scriptedUi.boxAnswers.pop_front();
    return a;
}

std::string chooseProgramFile(const std::string& title, const std::string& folder)
{
    record("chooseProgramFile " + title + "|" + folder);
    if (scriptedUi.fileChoices.empty())
        return "";
    std::string choice = scriptedUi.fileChoices.front();
    scriptedUi.fileChoices.pop_front();
    return choice;
}

bool chooseFolder(const std::string& title, std::string& path)
{
    record("chooseFolder " + title);
    if (scriptedUi.folderChoices.empty())
        return false;
    std::optional<std::string> choice = scriptedUi.folderChoices.front();
    scriptedUi.folderChoices.pop_front();
    if (!choice)
        return false;
    path = *choice;
    return true;
}

namespace {

// What is down at the clock, by the input so far.
struct HeldInput {
    bool ctrl = false;
    int keys = 0;
};

HeldInput heldAtClock()
{
    HeldInput held;
    for (const ScriptedInput& in : scriptedUi.input) {
        if (in.at > scriptedUi.clock)
            break;
        switch (in.kind) {
        case ScriptedInputKind::CtrlDown: held.ctrl = true; break;
        case ScriptedInputKind::CtrlUp: held.ctrl = false; break;
        case ScriptedInputKind::KeyDown: ++held.keys; break;
        case ScriptedInputKind::KeyUp: --held.keys; break;
        default: break;
        }
    }
    return held;
}

bool hasCtrlInput()
{
    return std::any_of(scriptedUi.input.begin(), scriptedUi.input.end(), [](const ScriptedInput& in) {
        return in.kind == ScriptedInputKind::CtrlDown || in.kind == ScriptedInputKind::CtrlUp;
    });
}

} // namespace

bool ctrlKeyDown()
{
    bool down = scriptedUi.ctrlAfter != 0;
    if (!scriptedUi.ctrlStates.empty()) {
        down = scriptedUi.ctrlStates.front() != 0;
        scriptedUi.ctrlStates.pop_front();
    } else if (hasCtrlInput()) {
        down = heldAtClock().ctrl;
    }
    record(std::string("ctrlKeyDown ") + (down ? "1" : "0"));
    return down;
}

std::uint64_t lastInputTick()
{
    std::uint64_t last = scriptedUi.lastInput;
    for (const ScriptedInput& in : scriptedUi.input)
        if (in.at <= scriptedUi.clock)
            last = in.at;
    return last;
}

bool startInputWatch()
{
    scriptedUi.watching = true;
    scriptedUi.watchedUpTo = scriptedUi.clock;
    const bool alone = heldAtClock().keys == 0;
    record(std::string("startInputWatch ") + (alone ? "1" : "0"));
    return alone;
}

std::vector<OtherInput> takeOtherInput()
{
    std::vector<OtherInput> taken;
    if (!scriptedUi.watching)
        return taken;
    for (const ScriptedInput& in : scriptedUi.input) {
        if (in.at <= scriptedUi.watchedUpTo || in.at > scriptedUi.clock)
            continue;
        if (in.kind == ScriptedInputKind::KeyDown)
            taken.push_back({OtherInputKind::Key, {}});
        else if (in.kind == ScriptedInputKind::ButtonDown)
            taken.push_back({OtherInputKind::Button, in.pointer});
        else if (in.kind == ScriptedInputKind::Wheel)
            taken.push_back({OtherInputKind::Wheel, {}});
    }
    scriptedUi.watchedUpTo = scriptedUi.clock;
    return taken;
}

void stopInputWatch()
{
    scriptedUi.watching = false;
    record("stopInputWatch");
}

ScreenPoint cursorPos()
{
    record("cursorPos");
    return scriptedUi.cursor;
}

// Read in every pass while the ring is shown, kept out of the log.
std::uint64_t tickCount() { return scriptedUi.clock; }

int submenuDelay()
{
    record("submenuDelay");
    return scriptedUi.menuShowDelay;
}

std::string shellProfileFolder()
{
    record("shellProfileFolder");
    return scriptedUi.profileFolder;
}

std::optional<Picture> shellIconPicture(const std::string& path)
{
    record("shellIconPicture " + path);
    auto it = scriptedUi.shellIcons.find(path);
    if (it == scriptedUi.shellIcons.end())
        return std::nullopt;
    return it->second;
}

std::optional<Picture> typeIconPicture(const std::string& name)
{
    record("typeIconPicture " + name);
    auto it = scriptedUi.typeIcons.find(name);
    if (it == scriptedUi.typeIcons.end())
        return std::nullopt;
    return it->second;
}

std::u16string widePath(const std::string& path)
{
    const std::wstring wide = wideFrom1252(path);
    return std::u16string(wide.begin(), wide.end());
}

bool folderReadyForListing(const std::u16string& folder)
{
    const std::string path = scriptedUtf8(folder);
    record("folderReadyForListing " + path);
    return scriptedUi.unreadyFolders.count(path) == 0;
}

std::optional<std::vector<FolderEntry>> listFolderEntries(const std::u16string& folder, std::size_t limit)
{
    const std::string path = scriptedUtf8(folder);
    record("listFolderEntries " + path);
    auto it = scriptedUi.folders.find(path);
    if (it == scriptedUi.folders.end())
        return std::nullopt;
    std::vector<FolderEntry> entries = it->second;
    if (entries.size() > limit)
        entries.resize(limit);
    return entries;
}

// Each path asked as by shellIconPicture, in order; a late one answers nothing.
std::vector<EntryIcon> shellIconPictures(const std::vector<std::u16string>& paths, int deadlineMs)
{
    record("iconsWithin " + std::to_string(deadlineMs) + " " + std::to_string(paths.size()));
    std::vector<EntryIcon> found;
    for (const std::u16string& path : paths) {
        const std::string shown = scriptedUtf8(path);
        std::optional<Picture> picture = shellIconPicture(shown);
        const bool late = scriptedUi.lateIcons.count(shown) == 1;
        found.push_back({!late, late ? std::nullopt : std::move(picture)});
    }
    return found;
}

std::optional<Picture> typeIconPicture(const std::u16string& name, bool isFolder)
{
    const std::string shown = scriptedUtf8(name);
    record("typeIconPicture " + shown + (isFolder ? " folder" : ""));
    auto it = scriptedUi.typeIcons.find(shown);
    if (it == scriptedUi.typeIcons.end())
        return std::nullopt;
    return it->second;
}

bool shortcutTargetIsLocal(const std::u16string& link)
{
    const std::string path = scriptedUtf8(link);
    record("shortcutTargetIsLocal " + path);
    return scriptedUi.localShortcuts.count(path) == 1;
}

// The test's own files, their names in UTF-8.
EntryKind entryKind(const std::u16string& path)
{
    std::string native = scriptedUtf8(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    struct stat info;
    if (stat(native.c_str(), &info) != 0)
        return EntryKind::Gone;
    return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::File;
}

namespace {

// Letters of Latin-1 with their base letter, the way a sort by name sees
// "Ä" as an "A" and tells them apart only when all else is equal.
char16_t baseLetter(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c - u'A' + u'a');
    switch (c) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: case 0xE0: case 0xE1: case 0xE2: case 0xE3:
    case 0xE4: case 0xE5:
        return u'a';
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xE8: case 0xE9: case 0xEA: case 0xEB:
        return u'e';
    case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6:
        return u'o';
    case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xF9: case 0xFA: case 0xFB: case 0xFC:
        return u'u';
    default:
        return c;
    }
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

// An imitation of the system's order for the tests: runs of digits by their
// value, letters by their base letter, and the code units as the last word.
int compareNamesLogically(const std::u16string& a, const std::u16string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            std::u16string na = a.substr(i, ei - i);
            std::u16string nb = b.substr(j, ej - j);
            na.erase(0, std::min(na.find_first_not_of(u'0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of(u'0'), nb.size()));
            if (na.size() != nb.size())
                return na.size() < nb.size() ? -1 : 1;
            if (na != nb)
                return na < nb ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char16_t ca = baseLetter(a[i]);
        const char16_t cb = baseLetter(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a == b ? 0 : (a < b ? -1 : 1);
}

std::optional<Picture> loadSystemPicture(const std::string& path)
{
    record("loadSystemPicture " + path);
    auto it = scriptedUi.systemPictures.find(path);
    if (it == scriptedUi.systemPictures.end())
        return std::nullopt;
    return it->second;
}

bool takeForeground()
{
    record("takeForeground");
    return scriptedUi.takeForegroundWorks;
}

bool createProcess(const std::string& commandLine, const std::string& workingFolder)
{
    record("createProcess " + commandLine + "|" + workingFolder);
    return scriptedUi.createProcessSucceeds;
}

bool shellExecute(const std::string& file, const std::string& parameter, const std::string& folder)
{
    record("shellExecute " + file + "|" + parameter + "|" + folder);
    return scriptedUi.shellExecuteSucceeds;
}

bool openFolder(const std::string& folder)
{
    record("openFolder " + folder);
    return scriptedUi.shellExecuteSucceeds;
}

// The wide starts log as the others, in UTF-8.
bool createProcess(const std::u16string& commandLine, const std::u16string& workingFolder)
{
    return createProcess(scriptedUtf8(commandLine), scriptedUtf8(workingFolder));
}

bool shellExecute(const std::u16string& file, const std::u16string& parameter, const std::u16string& folder)
{
    return shellExecute(scriptedUtf8(file), scriptedUtf8(parameter), scriptedUtf8(folder));
}

bool openFolder(const std::u16string& folder) { return openFolder(scriptedUtf8(folder)); }

StartView startView()
{
    StartView view;
    for (const auto& [from, answer] : scriptedUi.startViews)
        if (from <= scriptedUi.clock)
            view = answer;
    record(std::string("startView") + (view.foregroundOurs ? " ours" : "") + (view.ended ? " ended" : "") +
           (view.arrived ? " arrived " + std::to_string(view.arrived) : ""));
    return view;
}

bool bringToFront(ForegroundHandle window)
{
    record("bringToFront " + std::to_string(window));
    return scriptedUi.bringToFrontWorks;
}

void returnKeyboardAtKey(ForegroundHandle window) { record("returnKeyboardAtKey " + std::to_string(window)); }

// Monitors, the foreground program and other copies.

ScreenRect virtualScreen()
{
    record("virtualScreen");
    return scriptedUi.virtualScreen;
}

namespace {

// How far a point lies outside a rectangle, squared; 0 inside.
std::int64_t distanceSquared(ScreenPoint p, const ScreenRect& r)
{
    auto along = [](std::int64_t v, std::int64_t start, std::int64_t size) -> std::int64_t {
        if (v < start)
            return start - v;
        return v >= start + size ? v - (start + size - 1) : 0;
    };
    const std::int64_t dx = along(p.x, r.left, r.width);
    const std::int64_t dy = along(p.y, r.top, r.height);
    return dx * dx + dy * dy;
}

} // namespace

ScreenRect monitorAt(ScreenPoint point)
{
    record("monitorAt" + numbers({point.x, point.y}));
    const ScreenRect* best = nullptr;
    for (const ScreenRect& monitor : scriptedUi.monitors)
        if (!best || distanceSquared(point, monitor) < distanceSquared(point, *best))
            best = &monitor;
    return best ? *best : ScreenRect{};
}

// A state read in every pass, kept out of the log.
bool displayChanged()
{
    if (scriptedUi.displayChanges == 0)
        return false;
    --scriptedUi.displayChanges;
    return true;
}

ForegroundFacts foregroundFacts()
{
    record("foregroundFacts");
    return scriptedUi.foreground;
}

bool claimSingleCopy()
{
    record("claimSingleCopy");
    return !scriptedUi.otherCopyRuns;
}

ForegroundHandle foregroundHandle()
{
    record("foregroundHandle");
    return scriptedUi.foregroundWindow;
}

void restoreForeground(ForegroundHandle before)
{
    record("restoreForeground " + std::to_string(before));
}

void raiseWindow(int window)
{
    liveWindow(window, "raiseWindow");
    record("raiseWindow" + numbers({window}));
}

// Drag and drop.

void copyIntoFolder(const std::vector<std::string>& items, const std::string& folder)
{
    std::string line = "copyIntoFolder " + folder;
    for (const std::string& item : items)
        line += "|" + item;
    record(line);
}

void copyIntoFolder(const std::vector<std::string>& items, const std::u16string& folder)
{
    copyIntoFolder(items, scriptedUtf8(folder));
}

// The notification area and start with Windows.

TrayAdd addTrayIcon(const std::string& tip)
{
    record("addTrayIcon " + tip);
    if (!scriptedUi.trayAvailable)
        return TrayAdd::NotThere;
    if (scriptedUi.trayTip)
        return TrayAdd::MaybeThere;
    if (scriptedUi.trayAddFailures > 0) {
        --scriptedUi.trayAddFailures;
        if (scriptedUi.failedAddsTakeEffect)
            scriptedUi.trayTip = tip;
        return TrayAdd::MaybeThere;
    }
    scriptedUi.trayTip = tip;
    return TrayAdd::Added;
}

bool removeTrayIcon()
{
    record("removeTrayIcon");
    const bool there = scriptedUi.trayTip.has_value();
    scriptedUi.trayTip.reset();
    return there;
}

bool showTrayNote(const std::string& title, const std::string& text)
{
    record("showTrayNote " + title + "|" + text);
    return scriptedUi.trayTip.has_value();
}

void focusTrayIcon() { record("focusTrayIcon"); }

// The selections waiting now are the leading ones of the script; kept out of
// the log, the events show what it did.
void dropTraySelections()
{
    while (!scriptedUi.events.empty() && scriptedUi.events.front().kind == UiEventKind::TrayIconEvent)
        scriptedUi.events.pop_front();
}

// A state read in every pass, kept out of the log.
bool trayRestarted()
{
    if (scriptedUi.trayRestarts == 0)
        return false;
    --scriptedUi.trayRestarts;
    return true;
}

std::string programFile() { return scriptedUi.programFile; }

std::u16string programFileWide() { return widePath(scriptedUi.programFile); }

std::string startupFolder() { return scriptedUi.startupFolder; }

// The double's links: a marker line, the target and the working folder, in
// the code page as the system reads a link's target back.
std::optional<std::string> shellLinkBytes(const std::u16string& target, const std::u16string& workingFolder)
{
    const auto codePage = [](const std::u16string& text) {
        std::string bytes;
        for (const char16_t c : text)
            bytes += byteFrom1252Table(c);
        return bytes;
    };
    const std::string path = codePage(target);
    const std::string folder = codePage(workingFolder);
    record("shellLinkBytes " + path + "|" + folder);
    if (!scriptedUi.shellLinksWork)
        return std::nullopt;
    return "scripted link\n" + path + "\n" + folder;
}

std::optional<std::string> shellLinkTarget(const std::string& bytes)
{
    const std::string marker = "scripted link\n";
    if (bytes.compare(0, marker.size(), marker) != 0)
        return std::nullopt;
    const std::size_t end = bytes.find('\n', marker.size());
    if (end == std::string::npos)
        return std::nullopt;
    return bytes.substr(marker.size(), end - marker.size());
}
