#include "commands/launch.h"

#include "platform/files.h"
#include "platform/ui.h"
#include "store/data_folder.h"
#include "store/slot_table.h"

std::optional<ForegroundHandle> startForeground;

namespace {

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

// Windows lets a process take the foreground only when the foreground process
// started it or allowed it, and an allowance is lost at the user's next input
// elsewhere (the held Ctrl repeats). The click went to velquor, which may
// therefore take the foreground itself; what it starts next is then started
// by the foreground process. Several starts in a row keep the first window.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setforegroundwindow
void beginStart()
{
    if (!startForeground)
        startForeground = foregroundHandle();
    takeForeground();
}

} // namespace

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
    shellExecute(file, parameter, workingFolder.empty() ? folderOfFile(file) : workingFolder);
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
    shellExecute(file, parameter, folder);
}

void startFolder(const std::string& folder)
{
    beginStart();
    openFolder(folder);
}

void settleStart()
{
    if (!startForeground)
        return;
    const StartedProgram state = startedProgram();
    if (state == StartedProgram::Starting)
        return;
    // Nothing of velquor shows while it holds the foreground: a start that
    // ended or settled without a window must not leave the keyboard there.
    if (state == StartedProgram::Settled)
        restoreForeground(*startForeground);
    startForeground.reset();
}

void reportMissingFolder()
{
    messageBox("Error",
               "Der Ordner existiert nicht oder befindet\r"
               "sich auf einem nicht angeschlossenen Medium!",
               false);
}

void reportMissingProgram()
{
    messageBox("Error",
               "Das Programm existiert nicht oder befindet\r"
               "sich auf einem nicht angeschlossenen Medium!",
               false);
}

void launchPath(const std::string& path, bool isFolder)
{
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
            openFolder(path);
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
