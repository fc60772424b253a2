#include "commands/start_with_windows.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/ui.h"

namespace {

const char* const LINK_NAME = "ZV Velquor.lnk";
// A shell link is a few kilobytes; anything far larger is not ours to parse.
constexpr std::size_t MAX_LINK_SIZE = 1024 * 1024;

// Windows compares file names without case; 1252 letters fold like ASCII ones.
char folded(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<char>(u + 0x20);
    return c;
}

bool samePath(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i]))
            return false;
    return true;
}

// The folder of a program file; a drive's root keeps its backslash.
std::u16string folderOf(const std::u16string& file)
{
    const std::size_t separator = file.find_last_of(u'\\');
    if (separator == std::u16string::npos)
        return std::u16string();
    if (separator > 0 && file[separator - 1] == u':')
        return file.substr(0, separator + 1);
    return file.substr(0, separator);
}

bool replaceAnotherCopy(const StartupLinkState& state, const std::string& program)
{
    const std::string text = "Mit Windows startet bisher eine andere Kopie von ZV Velquor:\r" +
                             (state.target.empty() ? std::string("(unbekanntes Ziel)") : state.target) +
                             "\rSoll stattdessen diese Kopie mit Windows starten?\r" + program;
    return messageBox("Frage", text, true) == BoxAnswer::Yes;
}

} // namespace

std::string startupLinkPath()
{
    const std::string folder = startupFolder();
    return folder.empty() ? std::string() : folder + "\\" + LINK_NAME;
}

StartupLinkState startupLinkState()
{
    const std::string path = startupLinkPath();
    if (path.empty() || !findEntry(path).found)
        return {};
    StartupLinkState state;
    state.link = StartupLink::Other;
    const std::optional<std::string> bytes = readWholeFile(path);
    const std::optional<std::string> target =
        bytes && bytes->size() <= MAX_LINK_SIZE ? shellLinkTarget(*bytes) : std::nullopt;
    if (!target)
        return state;
    const std::string program = programFile();
    if (!program.empty() && samePath(*target, program))
        state.link = StartupLink::On;
    else
        state.target = *target;
    return state;
}

void toggleStartWithWindows()
{
    const std::string path = startupLinkPath();
    const std::string program = programFile();
    if (path.empty() || program.empty())
        return;
    const StartupLinkState state = startupLinkState();
    if (state.link == StartupLink::On) {
        deleteFile(path);
        return;
    }
    if (state.link == StartupLink::Other && !replaceAnotherCopy(state, program))
        return;
    // The link names the program's exact path: the code page's form of it may
    // hold '?' where no short name stands in.
    const std::u16string exact = programFileWide();
    if (exact.empty())
        return;
    if (const std::optional<std::string> link = shellLinkBytes(exact, folderOf(exact)))
        writeWholeFile(path, *link);
}

void removeStartupTemporaries()
{
    const std::string folder = startupFolder();
    if (folder.empty())
        return;
    std::vector<std::string> names;
    if (listFolder(folder + "\\" + TEMPORARY_PREFIX + "*", &names) != ListResult::Listed)
        return;
    for (const std::string& name : names)
        if (name.rfind(TEMPORARY_PREFIX, 0) == 0)
            deleteFile(folder + "\\" + name);
}
