#include "platform/scripted_ui.h"

#include <cstdio>

ScriptedUi scriptedUi;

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

void initPlatform() { record("initPlatform"); }
void releasePlatform() { record("releasePlatform"); }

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

UiEvent waitEvent(int timeoutMs)
{
    record("waitEvent" + numbers({timeoutMs}));
    if (scriptedUi.events.empty()) {
        if (timeoutMs == WAIT_FOREVER || ++scriptedUi.dryWaits > scriptedUi.dryWaitLimit)
            throw ScriptExhausted{};
        return UiEvent{};
    }
    scriptedUi.dryWaits = 0;
    UiEvent e = scriptedUi.events.front();
    scriptedUi.events.pop_front();
    return e;
}

void openWindow(int window, WindowKind kind, int x, int y, int width, int height,
                const std::string& title, int owner)
{
    ScriptedWindow w;
    w.kind = kind;
    w.rect = {x, y, width, height};
    w.title = title;
    w.owner = owner;
    scriptedUi.windows[window] = w;
    record("openWindow" + numbers({window, static_cast<int>(kind), x, y, width, height, owner}) + " " + title);
}

void closeWindow(int window)
{
    for (auto it = scriptedUi.controls.begin(); it != scriptedUi.controls.end();)
        it = it->second.window == window ? scriptedUi.controls.erase(it) : std::next(it);
    scriptedUi.windows.erase(window);
    record("closeWindow" + numbers({window}));
}

void setWindowTopmost(int window)
{
    scriptedUi.windows[window].topmost = true;
    record("setWindowTopmost" + numbers({window}));
}

void setWindowBackground(int window, std::uint32_t rgb)
{
    scriptedUi.windows[window].background = rgb;
    record("setWindowBackground" + numbers({window, static_cast<int>(rgb)}));
}

void makeWindowLayered(int window, std::uint32_t keyRgb)
{
    scriptedUi.windows[window].layered = true;
    scriptedUi.windows[window].colourKey = keyRgb;
    record("makeWindowLayered" + numbers({window, static_cast<int>(keyRgb)}));
}

void moveWindow(int window, int x, int y, int width, int height)
{
    scriptedUi.windows[window].rect = {x, y, width, height};
    record("moveWindow" + numbers({window, x, y, width, height}));
}

ScreenRect windowRect(int window)
{
    record("windowRect" + numbers({window}));
    return scriptedUi.windows[window].rect;
}

ScreenRect clientSize(int window)
{
    record("clientSize" + numbers({window}));
    const ScreenRect& r = scriptedUi.windows[window].rect;
    return {0, 0, r.width, r.height};
}

void setForegroundWindow(int window) { record("setForegroundWindow" + numbers({window})); }

void createPictureControl(int control, int window, int x, int y, int width, int height)
{
    ScriptedControl c;
    c.window = window;
    c.kind = "picture";
    c.rect = {x, y, width, height};
    scriptedUi.controls[control] = c;
    record("createPictureControl" + numbers({control, window, x, y, width, height}));
}

void setControlPicture(int control, const Picture* picture)
{
    ScriptedControl& c = scriptedUi.controls[control];
    if (picture) {
        c.picture = *picture;
        c.rect.width = picture->width;
        c.rect.height = picture->height;
    } else {
        c.picture.reset();
    }
    record("setControlPicture" + numbers({control}) + (picture ? numbers({picture->width, picture->height}) : " none"));
}

void setControlTooltip(int control, const std::string& text)
{
    scriptedUi.controls[control].tooltip = text;
    record("setControlTooltip" + numbers({control}) + " " + text);
}

void createListBox(int control, int window, int x, int y, int width, int height)
{
    ScriptedControl c;
    c.window = window;
    c.kind = "listbox";
    c.rect = {x, y, width, height};
    scriptedUi.controls[control] = c;
    record("createListBox" + numbers({control, window, x, y, width, height}));
}

void listBoxAppend(int control, const std::string& text)
{
    scriptedUi.controls[control].rows.push_back(text);
    record("listBoxAppend" + numbers({control}) + " " + text);
}

int listBoxSelection(int control)
{
    record("listBoxSelection" + numbers({control}));
    return scriptedUi.controls[control].selection;
}

void createButton(int control, int window, int x, int y, int width, int height, const std::string& text)
{
    ScriptedControl c;
    c.window = window;
    c.kind = "button";
    c.rect = {x, y, width, height};
    c.text = text;
    scriptedUi.controls[control] = c;
    record("createButton" + numbers({control, window, x, y, width, height}) + " " + text);
}

void destroyControl(int control)
{
    scriptedUi.controls.erase(control);
    record("destroyControl" + numbers({control}));
}

void focusControl(int control) { record("focusControl" + numbers({control})); }

void createPopupMenu(int menu)
{
    scriptedUi.menus[menu].clear();
    record("createPopupMenu" + numbers({menu}));
}

void appendMenuEntry(int menu, int id, const std::string& text)
{
    scriptedUi.menus[menu].push_back({id, text});
    record("appendMenuEntry" + numbers({menu, id}) + " " + text);
}

void appendMenuSeparator(int menu)
{
    scriptedUi.menus[menu].push_back({-1, ""});
    record("appendMenuSeparator" + numbers({menu}));
}

void showPopupMenu(int menu, int window, int x, int y) { record("showPopupMenu" + numbers({menu, window, x, y})); }

void checkMenuEntry(int menu, int id, bool checked)
{
    for (ScriptedMenuEntry& entry : scriptedUi.menus[menu])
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

std::string chooseProgramFile(const std::string& title)
{
    record("chooseProgramFile " + title);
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

int ctrlKeyState()
{
    int state = 0;
    if (!scriptedUi.ctrlStates.empty()) {
        state = scriptedUi.ctrlStates.front();
        scriptedUi.ctrlStates.pop_front();
    }
    record("ctrlKeyState" + numbers({state}));
    return state;
}

ScreenPoint cursorPos()
{
    record("cursorPos");
    return scriptedUi.cursor;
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

std::optional<Picture> loadSystemPicture(const std::string&) { return std::nullopt; }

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

// Monitors, the foreground program and other copies.

ScreenRect virtualScreen()
{
    record("virtualScreen");
    return scriptedUi.virtualScreen;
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

void raiseWindow(int window) { record("raiseWindow" + numbers({window})); }

std::string windowsFolder() { return scriptedUi.windowsFolder; }

// Drag and drop.

void copyIntoFolder(const std::vector<std::string>& items, const std::string& folder)
{
    std::string line = "copyIntoFolder " + folder;
    for (const std::string& item : items)
        line += "|" + item;
    record(line);
}

// The notification area and start with Windows.

bool addTrayIcon(const std::string& tip)
{
    record("addTrayIcon " + tip);
    if (!scriptedUi.trayAvailable)
        return false;
    scriptedUi.trayTip = tip;
    return true;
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

// A state read in every pass, kept out of the log.
bool trayRestarted()
{
    if (scriptedUi.trayRestarts == 0)
        return false;
    --scriptedUi.trayRestarts;
    return true;
}

std::string programFile() { return scriptedUi.programFile; }

std::string startupFolder() { return scriptedUi.startupFolder; }

// The double's links: a marker line, the target and the working folder.
std::optional<std::string> shellLinkBytes(const std::string& target, const std::string& workingFolder)
{
    record("shellLinkBytes " + target + "|" + workingFolder);
    if (!scriptedUi.shellLinksWork)
        return std::nullopt;
    return "scripted link\n" + target + "\n" + workingFolder;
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
