// Any bytes as a slot's descriptor file: what a write of the values read
// would give must read back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "store/slot_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<Descriptor> read = parseDescriptor(bytes);
    if (!read || read->path.size() + read->name.size() > size)
        std::abort();
    const std::string written = descriptorBytes(read->path, read->name, read->isFolder);
    if (written.size() != read->path.size() + read->name.size() + 5)
        std::abort();
    const std::optional<Descriptor> again = parseDescriptor(written);
    if (!again || again->path != read->path || again->name != read->name || again->isFolder != read->isFolder)
        std::abort();
    return 0;
}
