#include "commands/launch.h"

#include "platform/files.h"
#include "platform/ui.h"
#include "store/data_folder.h"
#include "store/slot_table.h"

namespace {

bool isBareDrive(const std::string& path)
{
    const char c = path.empty() ? '\0' : path[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return path.size() == 2 && letter && path[1] == ':';
}

// The file's folder with its last backslash; empty when the only backslash
// comes first or there is none.
std::string folderOfFile(const std::string& file)
{
    const std::size_t slash = file.rfind('\\');
    return slash != std::string::npos && slash != 0 ? file.substr(0, slash + 1) : std::string();
}

} // namespace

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

std::string commandLineFor(const std::string& file, const std::string& parameter)
{
    std::string line = !file.empty() && file[0] == '"' ? file : "\"" + file + "\"";
    if (!parameter.empty())
        line += " " + parameter;
    return line;
}

void startProgram(const std::string& file, const std::string& parameter, const std::string& workingFolder)
{
    if (createProcess(commandLineFor(file, parameter), workingFolder))
        return;
    // Documents and shortcuts: the shell opens them, from their own folder.
    shellExecute(file, parameter, workingFolder.empty() ? folderOfFile(file) : workingFolder);
}

void startExplorer(const std::string& folder)
{
    // By its full path: a bare "explorer.exe" is looked for in velquor's own
    // folder and in the current folder before the Windows folder.
    // https://learn.microsoft.com/windows/win32/api/processthreadsapi/nf-processthreadsapi-createprocessa
    const std::string windows = windowsFolder();
    if (windows.empty())
        return;
    startProgram(windows + (windows.back() == '\\' ? "" : "\\") + "explorer.exe", folder, "");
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
            startExplorer(path);
        else
            reportMissingFolder();
    } else if (programFileExists(path)) {
        // From its own folder, as Explorer and shortcuts start it.
        startProgram(path, "", folderOfFile(path));
    } else {
        reportMissingProgram();
    }
}

void launchSlot(int n)
{
    const SlotRecord& record = slotTable[n];
    launchPath(record.path, record.isFolder == 1);
}
