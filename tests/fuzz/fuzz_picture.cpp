// Any bytes as a PNG picture file: an accepted picture is within the bound,
// and its encoding decodes back to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "store/picture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The header check of system pictures sees the same hostile bytes.
    systemPictureWithinBounds(bytes);
    const std::optional<Picture> read = decodePng(bytes);
    if (!read)
        return 0;
    const Picture& p = *read;
    if (p.width < 1 || p.height < 1 || p.width > MAX_PICTURE_SIDE || p.height > MAX_PICTURE_SIDE ||
        p.pixels.size() != static_cast<std::size_t>(p.width) * p.height * channelsOf(p))
        std::abort();
    const std::optional<Picture> again = decodePng(encodePng(p));
    if (!again || again->width != p.width || again->height != p.height || again->hasAlpha != p.hasAlpha ||
        again->pixels != p.pixels)
        std::abort();
    return 0;
}
