// Any bytes as a PNG picture file: an accepted picture is within the bound,
// and its encoding decodes back to the same pixels. The same bytes as a
// bitmap or icon file: the header check says yes exactly when every image the
// file declares lies inside it with sides the bound allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "store/picture_files.h"

namespace {

// Byte n of the file, or -1 beyond its end.
int byteAt(const std::string& b, std::uint64_t n) { return n < b.size() ? static_cast<unsigned char>(b[n]) : -1; }

// An unsigned field of 2 or 4 bytes, least significant first; -1 when cut off.
std::int64_t field(const std::string& b, std::uint64_t at, int bytes, bool bigEndian = false)
{
    std::int64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int v = byteAt(b, at + (bigEndian ? i : bytes - 1 - i));
        if (v < 0)
            return -1;
        value = value * 256 + v;
    }
    return value;
}

// A bitmap header's width and height: 16-bit unsigned in the 12-byte core
// header, 32-bit signed (negative for top-down rows) in every later one.
bool bitmapHeaderSound(const std::string& b, std::uint64_t at, std::int64_t heightLimit)
{
    const std::int64_t headerSize = field(b, at, 4);
    if (headerSize == 12) {
        const std::int64_t w = field(b, at + 4, 2), h = field(b, at + 6, 2);
        return w >= 1 && w <= 1024 && h >= 1 && h <= heightLimit;
    }
    if (headerSize < 16)
        return false;
    std::int64_t w = field(b, at + 4, 4), h = field(b, at + 8, 4);
    if (w < 0 || h < 0)
        return false;
    if (w >= 0x80000000)
        w -= 0x100000000;
    if (h >= 0x80000000)
        h -= 0x100000000;
    return w != 0 && h != 0 && w >= -1024 && w <= 1024 && h >= -heightLimit && h <= heightLimit;
}

bool soundSystemPicture(const std::string& b)
{
    if (byteAt(b, 0) == 'B' && byteAt(b, 1) == 'M')
        return bitmapHeaderSound(b, 14, 1024);
    // An icon directory: a count, then 16 bytes for each image with its
    // length at 8 and its place at 12. An icon's bitmap is twice as high as
    // the icon: colour rows, then mask rows.
    const std::int64_t count = field(b, 4, 2);
    if (count < 1 || static_cast<std::int64_t>(b.size()) < 6 + 16 * count)
        return false;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t length = field(b, 6 + 16 * i + 8, 4);
        const std::int64_t at = field(b, 6 + 16 * i + 12, 4);
        if (at + length > static_cast<std::int64_t>(b.size()))
            return false;
        const std::string image = b.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
        if (image.size() >= 24 && image.compare(0, 8, "\x89PNG\r\n\x1A\n", 8) == 0) {
            const std::int64_t w = field(image, 16, 4, true), h = field(image, 20, 4, true);
            if (w < 1 || w > 1024 || h < 1 || h > 1024)
                return false;
        } else if (length < 12 || !bitmapHeaderSound(b, static_cast<std::uint64_t>(at), 2048)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Only what the check passes reaches the system's own reader.
    if (systemPictureWithinBounds(bytes) != soundSystemPicture(bytes))
        std::abort();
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
