// Any bytes as the journal of an unfinished change: what is read names only
// files in the data folder, and writing it again reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "store/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<Journal> read = parseJournal(bytes);
    if (!read)
        return 0;
    for (const auto& [from, to] : read->moves)
        for (const std::string* name : {&from, &to})
            if (name->empty() || name->find_first_of("\\/:") != std::string::npos || *name == "..")
                std::abort();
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
