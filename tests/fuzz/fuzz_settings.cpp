// Any bytes as data.ini: the reading must end, and what a save would write
// must read back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "store/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Settings> read = parseSettings(std::string(reinterpret_cast<const char*>(data), size));
    if (!read || read->programs < 0 || read->radius < 64)
        std::abort();
    const std::optional<Settings> again = parseSettings(settingsBytes(*read));
    if (!again || again->programs != read->programs || again->radius != read->radius || again->skin != read->skin)
        std::abort();
    return 0;
}
