#include "commands/launch.h"

#include <cstdint>

#include "platform/files.h"
#include "platform/ui.h"
#include "store/data_folder.h"
#include "store/slot_table.h"

std::optional<ForegroundHandle> startForeground;

namespace {

// A program that ended may have handed its start on: a launcher starts the
// real program and ends, a second copy passes its document to the first.
// Their window gets this long to come up.
constexpr std::uint64_t HAND_OVER_GRACE = 3000;
// Programs are idle and windowless for seconds before their first window
// (Java, Electron); only past this does velquor stop waiting. A key typed
// meanwhile gives the keyboard back at once, so waiting costs nothing.
constexpr std::uint64_t START_OVERDUE = 30000;

std::uint64_t heldSince = 0;  // the latest start held for
std::uint64_t endedSince = 0; // when its process was first seen ended; 0 before

bool isBareDrive(const std::string& path)
{
    const char c = path.empty() ? '\0' : path[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return path.size() == 2 && letter && path[1] == ':';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithNoCase(const std::string& text, const std::string& end)
{
    if (text.size() < end.size())
        return false;
    for (std::size_t i = 0; i < end.size(); ++i)
        if (lower(text[text.size() - end.size() + i]) != end[i])
            return false;
    return true;
}

// Windows lets a process take the foreground only while it is the foreground
// process or received the last input, and the held Ctrl repeats as input to
// the window in front: a click's right lasts milliseconds. A click on the
// ring took the foreground already (holdForegroundFrom); a drop takes it
// here, still before the start. What velquor starts is then started by the
// foreground process and may come to the front. Several starts in a row keep
// the window of the first.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setforegroundwindow
void beginStart()
{
    if (!startForeground) {
        const ForegroundHandle before = foregroundHandle();
        if (takeForeground())
            holdForegroundFrom(before);
    }
    heldSince = tickCount();
    endedSince = 0;
}

void endHold(bool giveBack)
{
    if (!startForeground)
        return;
    if (giveBack)
        restoreForeground(*startForeground);
    startForeground.reset();
    returnKeyboardAtKey(0);
}

// Nothing was started: what velquor held the foreground for is over.
void endHoldUnless(bool started)
{
    if (!started)
        endHold(true);
}

} // namespace

void holdForegroundFrom(ForegroundHandle before)
{
    if (startForeground)
        return;
    startForeground = before;
    returnKeyboardAtKey(before);
}

void giveBackForeground() { endHold(true); }

bool isProgramFile(const std::string& path) { return endsWithNoCase(path, ".exe") || endsWithNoCase(path, ".com"); }

bool isProgramFile(const std::u16string& path)
{
    std::string end;
    for (std::size_t i = path.size() >= 4 ? path.size() - 4 : 0; i < path.size(); ++i)
        end += path[i] < 0x80 ? static_cast<char>(path[i]) : '?';
    return isProgramFile(end);
}

std::string folderOfFile(const std::string& file)
{
    const std::size_t slash = file.rfind('\\');
    return slash != std::string::npos && slash != 0 ? file.substr(0, slash + 1) : std::string();
}

bool programFileExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::string name = path;
    while (!name.empty() && name.back() == '\\')
        name.pop_back();
    // "X:" and "X:\" name a drive, never a program, whether the drive is there or not.
    if (isBareDrive(name))
        return false;
    const FoundEntry entry = findEntry(name);
    return entry.found && !entry.isDirectory;
}

std::string quotedArgument(const std::string& text)
{
    std::size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == '\\')
        ++trailing;
    return "\"" + text + std::string(trailing, '\\') + "\"";
}

std::u16string quotedArgument(const std::u16string& text)
{
    std::size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == u'\\')
        ++trailing;
    return u"\"" + text + std::u16string(trailing, u'\\') + u"\"";
}

std::string commandLineFor(const std::string& file, const std::string& parameter)
{
    std::string line = !file.empty() && file[0] == '"' ? file : quotedArgument(file);
    if (!parameter.empty())
        line += " " + parameter;
    return line;
}

void startProgram(const std::string& file, const std::string& parameter, const std::string& workingFolder)
{
    beginStart();
    // CreateProcess runs any program image whatever its name, without the
    // shell's checks: a renamed program "Rechnung.pdf" must open as Explorer
    // opens it, and a program that needs elevation
    // (ERROR_ELEVATION_REQUIRED) gets its consent prompt only from the shell.
    // https://learn.microsoft.com/windows/win32/api/processthreadsapi/nf-processthreadsapi-createprocessa
    if (isProgramFile(file) && createProcess(commandLineFor(file, parameter), workingFolder))
        return;
    endHoldUnless(shellExecute(file, parameter, workingFolder.empty() ? folderOfFile(file) : workingFolder));
}

void startProgram(const std::u16string& file, const std::u16string& parameter)
{
    beginStart();
    // As a slot's program, from its own folder; the wide calls take the
    // exact name, which the code page may lack.
    const std::u16string folder = file.substr(0, file.rfind(u'\\') + 1);
    const std::u16string line = quotedArgument(file) + (parameter.empty() ? u"" : u" " + parameter);
    if (isProgramFile(file) && createProcess(line, folder))
        return;
    endHoldUnless(shellExecute(file, parameter, folder));
}

void startFolder(const std::string& folder)
{
    beginStart();
    endHoldUnless(openFolder(folder));
}

void settleStart()
{
    if (!startForeground)
        return;
    const StartView view = startView();
    const std::uint64_t now = tickCount();
    if (!view.foregroundOurs) {
        // Its window is in front, or the user went elsewhere.
        endHold(false);
    } else if (view.arrived) {
        // A window the shell handed the start to, or one that came up without
        // taking the foreground itself (a launcher's real program): velquor,
        // still the foreground process, brings it there.
        if (bringToFront(view.arrived))
            endHold(false);
    } else if (view.ended) {
        if (endedSince == 0)
            endedSince = now;
        else if (now - endedSince >= HAND_OVER_GRACE)
            endHold(true);
    } else if (now - heldSince >= START_OVERDUE) {
        endHold(true);
    }
}

void reportMissingFolder()
{
    messageBox("Error",
               "Der Ordner existiert nicht oder befindet\r"
               "sich auf einem nicht angeschlossenen Medium!",
               false);
    endHold(true);
}

void reportMissingProgram()
{
    messageBox("Error",
               "Das Programm existiert nicht oder befindet\r"
               "sich auf einem nicht angeschlossenen Medium!",
               false);
    endHold(true);
}

void launchPath(const std::string& path, bool isFolder)
{
    // The foreground comes first (from the click, or taken in the start),
    // the look at the disk after: a network or sleeping drive takes long.
    if (isFolder) {
        if (folderExists(path))
            startFolder(path);
        else
            reportMissingFolder();
    } else if (programFileExists(path)) {
        // From its own folder, as Explorer and shortcuts start it.
        startProgram(path, "", folderOfFile(path));
    } else {
        reportMissingProgram();
    }
}

void launchEntry(std::u16string path, bool isFolder)
{
    const EntryKind kind = entryKind(path);
    if (isFolder) {
        if (kind == EntryKind::Folder) {
            beginStart();
            endHoldUnless(openFolder(path));
        } else {
            reportMissingFolder();
        }
    } else if (kind == EntryKind::File) {
        startProgram(path, u"");
    } else {
        reportMissingProgram();
    }
}

void launchSlot(int n)
{
    const SlotRecord& record = slotTable[n];
    launchPath(record.path, record.isFolder == 1);
}
