// Any bytes as the journal of an unfinished change: every name read is one
// file in the data folder by Windows' own rules, no two names read are one
// file, and writing it again reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/text_1252.h"
#include "store/journal.h"

namespace {

// Windows' rules for a name in a folder, written out on their own: the
// characters a name may not hold, the trailing dot or space it silently
// drops, and the device names that open a device in any folder.
bool windowsTakesAsItIs(const std::string& name)
{
    if (name.empty() || name.size() > 255)
        return false;
    for (unsigned char c : name)
        if (c <= 31 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' ||
            c == '?' || c == '*')
            return false;
    const char last = name[name.size() - 1];
    if (last == '.' || last == ' ')
        return false;
    std::string stem;
    for (char c : name) {
        if (c == '.')
            break;
        stem += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    while (!stem.empty() && stem[stem.size() - 1] == ' ')
        stem.erase(stem.size() - 1);
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$",
                                          "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                          "COM\xB9", "COM\xB2", "COM\xB3",
                                          "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
                                          "LPT\xB9", "LPT\xB2", "LPT\xB3"};
    for (const char* device : devices)
        if (stem == device)
            return false;
    return true;
}

// The name as Windows compares it: each character as UTF-16, then capitals.
std::wstring windowsKey(const std::string& name)
{
    std::wstring key = wideFrom1252(name);
    for (wchar_t& c : key) {
        if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c = static_cast<wchar_t>(c - 0x20);
        else if (c == 0x0161 || c == 0x0153 || c == 0x017E)
            c = static_cast<wchar_t>(c - 1);
        else if (c == 0xFF)
            c = 0x0178;
    }
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<Journal> read = parseJournal(bytes);
    if (!read)
        return 0;
    std::map<std::wstring, std::string> files;
    for (const auto& [from, to] : read->moves)
        for (const std::string* name : {&from, &to}) {
            if (!windowsTakesAsItIs(*name))
                std::abort();
            const auto [at, added] = files.emplace(windowsKey(*name), *name);
            if (!added && at->second != *name)
                std::abort();
        }
    const std::optional<Journal> again = parseJournal(journalBytes(*read));
    if (!again || again->state != read->state || again->moves != read->moves ||
        again->settingsBefore.has_value() != read->settingsBefore.has_value())
        std::abort();
    if (read->settingsBefore) {
        const Settings& a = *read->settingsBefore;
        const Settings& b = *again->settingsBefore;
        if (a.programs != b.programs || a.radius != b.radius || a.skin != b.skin)
            std::abort();
    }
    return 0;
}
