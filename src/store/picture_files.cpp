/*
 * Turns picture files into Picture values and back. Reading looks at the first bytes of the file.
 * BMP and icon files have their declared sizes checked on the bytes and are then read by the
 * system from the path. Anything else is decoded as PNG by libpng from memory, with limits on
 * sides and chunks, and every colour type is turned into 8-bit RGB or RGBA. Writing builds the
 * zlib stream of the rows itself and has libpng put only the header, data and end chunks around
 * it. The libpng work sits in helpers that call setjmp, every object with a destructor lives in
 * the calling frame, and libpng and zlib allocate through nothrow operator new.
 */
#include "store/picture_files.h"

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "platform/files.h"
#include "platform/ui.h"

namespace {

// Everything with a destructor lives here, outside the frames that libpng
// may long-jump across.
struct ReadState {
    // Points at the caller's bytes, which must outlive the read; pos is the first byte not yet
    // handed to libpng.
    const std::string* bytes = nullptr;
    std::size_t pos = 0;
    Picture picture;
    // One pointer per row into picture.pixels, the form png_read_image fills.
    std::vector<png_bytep> rows;
};

// libpng's read callback. Because pos only advances after this check, it never exceeds the size,
// so the subtraction cannot wrap. A short input raises png_error, which jumps back to the setjmp
// in readRows.
void readFromMemory(png_structp png, png_bytep out, std::size_t length)
{
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (state->bytes->size() - state->pos < length)
        png_error(png, "truncated");
    std::memcpy(out, state->bytes->data() + state->pos, length);
    state->pos += length;
}

// Decoded data stays silent on errors and warnings.
void ignoreMessage(png_structp, png_const_charp) {}
// libpng's error handler must not return, so it jumps to the setjmp of readRows or writeChunks,
// which then answer false.
void failQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng and zlib allocate through operator new as well, so that running out
// of memory anywhere in reading or writing is seen the same way.
png_voidp allocate(png_structp, png_alloc_size_t size) { return ::operator new(size, std::nothrow); }
// Blocks come only from allocate; a null block is a no-op for operator delete.
void release(png_structp, png_voidp block) { ::operator delete(block); }
// The count is widened to size_t before multiplying, so the product is not taken in uInt. A null
// answer makes zlib report a memory error.
voidpf zAllocate(voidpf, uInt items, uInt size)
{
    return ::operator new(static_cast<std::size_t>(items) * size, std::nothrow);
}
void zRelease(voidpf, voidpf block) { ::operator delete(block); }

// Every ancillary chunk but tRNS carries nothing the reading uses, and some
// make libpng allocate their whole declared length before reading them; they
// are skipped unread.
constexpr png_byte SKIPPED_CHUNKS[] = {
    'b', 'K', 'G', 'D', 0, 'c', 'H', 'R', 'M', 0, 'e', 'X', 'I', 'f', 0, 'g', 'A', 'M', 'A', 0, 'h', 'I', 'S', 'T', 0,
    'i', 'C', 'C', 'P', 0, 'i', 'T', 'X', 't', 0, 'o', 'F', 'F', 's', 0, 'p', 'C', 'A', 'L', 0, 'p', 'H', 'Y', 's', 0,
    's', 'B', 'I', 'T', 0, 's', 'C', 'A', 'L', 0, 's', 'P', 'L', 'T', 0, 's', 'R', 'G', 'B', 0, 't', 'E', 'X', 't', 0,
    't', 'I', 'M', 'E', 0, 'z', 'T', 'X', 't', 0};
// Largest ancillary chunk that libpng may allocate.
constexpr png_alloc_size_t MAX_CHUNK_SIZE = 64 * 1024;

// Any libpng error lands at this setjmp and gives false, as does a layout other than 8-bit RGB or
// RGBA after the transformations. On true the pixels are in state->picture.
bool readRows(png_structp png, png_infop info, ReadState* state)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, state, readFromMemory);
    // png_read_info refuses a width or height above MAX_PICTURE_SIDE before any rows are
    // allocated.
    png_set_user_limits(png, MAX_PICTURE_SIDE, MAX_PICTURE_SIDE);
    png_set_chunk_malloc_max(png, MAX_CHUNK_SIZE);
    // Caps how many of the chunks libpng stores in the info structure at 16.
    png_set_chunk_cache_max(png, 16);
    // The first call drops every unknown chunk. The second names the listed chunks, each four
    // letters and a zero, so 85 bytes give 17 names.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, SKIPPED_CHUNKS, sizeof(SKIPPED_CHUNKS) / 5);
    png_read_info(png, info);

    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Palette pictures become RGB, and their tRNS becomes an alpha channel.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        if (hasTrns)
            png_set_tRNS_to_alpha(png);
    } else if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        if (bitDepth < 8) {
            // Gray of 1, 2 or 4 bits is widened to 8, and its tRNS becomes alpha.
            png_set_expand_gray_1_2_4_to_8(png);
            if (hasTrns)
                png_set_tRNS_to_alpha(png);
        }
        // Gray gives three channels and gray with alpha gives four, matching the check below.
        png_set_gray_to_rgb(png);
    }
    // 16-bit samples are scaled down to 8 bits.
    if (bitDepth == 16)
        png_set_scale_16(png);
    // Makes png_read_image run every pass of an interlaced file, so the rows come out whole.
    png_set_interlace_handling(png);
    // Applies the transformations, so the channels and bit depth read below are those of the
    // output.
    png_read_update_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    if ((channels != 3 && channels != 4) || png_get_bit_depth(png, info) != 8)
        return false;
    try {
        // makePicture or the row vector may throw bad_alloc; it is caught here and turned into
        // false.
        state->picture = makePicture(static_cast<int>(width), static_cast<int>(height), channels == 4);
        state->rows.resize(height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The rows are taken as packed. For example, 100 pixels of RGBA give a stride of 400, and row
    // y starts at byte y * 400.
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    for (png_uint_32 y = 0; y < height; ++y)
        state->rows[y] = state->picture.pixels.data() + y * stride;
    png_read_image(png, state->rows.data());
    // With a null info the remaining chunks are read and checked, then dropped.
    png_read_end(png, nullptr);
    return true;
}

// Collects the written file in memory; the caller's frame owns it across the jumps.
struct WriteState {
    std::string bytes;
};

// libpng's write callback. A failed append is turned into a png_error.
void writeToMemory(png_structp png, png_bytep data, std::size_t length)
{
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        state->bytes.append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    // The jump is made outside the handler: leaving one by a jump would skip
    // the end of the exception's life.
    if (!appended)
        png_error(png, "out of memory");
}

// The output is a string, so there is nothing to flush.
void flushNothing(png_structp) {}

// The rows, each led by filter byte 0, as one zlib stream. libpng would
// shrink the window of small pictures, so the stream is made here.
bool deflateRows(const Picture& picture, std::vector<unsigned char>& out)
{
    // Each row is led by filter byte 0. For example, a 2×1 RGB picture gives 7 raw bytes: 0
    // followed by two triples.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * channelsOf(picture);
    std::vector<unsigned char> raw;
    // Allocation here may throw bad_alloc; the catch in encodePng handles it.
    raw.reserve((stride + 1) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        const std::uint8_t* row = picture.pixels.data() + y * stride;
        raw.insert(raw.end(), row, row + stride);
    }
    z_stream z{};
    z.zalloc = zAllocate;
    z.zfree = zRelease;
    // Level 9, the largest window (15 bits, zlib header) and the default memory level.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    try {
        // deflateBound is large enough for one Z_FINISH call to produce the whole stream. When the
        // resize throws, the stream is ended before rethrowing so its state is freed.
        out.resize(deflateBound(&z, raw.size()));
    } catch (const std::bad_alloc&) {
        deflateEnd(&z);
        throw;
    }
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // All the input and a bound-sized output are given at once, so anything but Z_STREAM_END
    // counts as failure.
    const int result = deflate(&z, Z_FINISH);
    // Cuts the buffer down to the bytes actually produced.
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

// Chunks of this size, as libpng writes its own.
constexpr std::size_t IDAT_SIZE = 8192;

// Errors jump to this setjmp and give false. png_write_info emits the signature and IHDR, the
// premade stream follows as IDAT chunks, and IEND is written directly, since png_write_end is
// never called.
bool writeChunks(png_structp png, png_infop info, const Picture* picture, const std::vector<unsigned char>* idat,
                 WriteState* state)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, state, writeToMemory, flushNothing);
    // A zero width or height is refused by libpng here as an error, so an empty picture ends in
    // false.
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture->width), static_cast<png_uint_32>(picture->height), 8,
                 picture->hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::size_t at = 0; at < idat->size(); at += IDAT_SIZE) {
        // The stream is cut into pieces of IDAT_SIZE. For example, 20000 bytes give chunks of
        // 8192, 8192 and 3616.
        const std::size_t length = idat->size() - at < IDAT_SIZE ? idat->size() - at : IDAT_SIZE;
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), idat->data() + at, length);
    }
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    return true;
}

} // namespace

// The signature is checked before libpng is involved, so text that is not a PNG costs no
// allocation.
std::optional<Picture> decodePng(const std::string& bytes)
{
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return std::nullopt;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreMessage, nullptr,
                                               allocate, release);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    // Lives in this frame, so the picture and row pointers survive a jump out of readRows and are
    // destroyed normally.
    ReadState state;
    state.bytes = &bytes;
    const bool ok = readRows(png, info, &state);
    // Both structures are freed whatever the outcome; the decoded pixels stay in state.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return std::nullopt;
    return std::move(state.picture);
}

// The stream is built before libpng starts, so running out of memory there needs no clean-up of
// libpng.
std::string encodePng(const Picture& picture)
{
    std::vector<unsigned char> idat;
    try {
        if (!deflateRows(picture, idat))
            return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreMessage, nullptr,
                                                allocate, release);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    WriteState state;
    const bool ok = writeChunks(png, info, &picture, &idat, &state);
    png_destroy_write_struct(&png, &info);
    // The bytes are handed out only after a complete write; a write cut short gives empty text.
    return ok ? std::move(state.bytes) : std::string();
}

namespace {

// Callers check that four bytes lie at b[at].
std::uint32_t littleEndian32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint32_t bigEndian32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// A side as a bitmap header stores it: signed, negative for top-down rows.
bool sideWithin(std::uint32_t stored, std::int64_t limit)
{
    // The stored value is read as signed. For example, 0xFFFFFF00 gives -256, a top-down picture
    // with 256 rows.
    const std::int64_t side = static_cast<std::int32_t>(stored);
    return side != 0 && side >= -limit && side <= limit;
}

// A BITMAPCOREHEADER (12 bytes) or a BITMAPINFOHEADER and its successors at b[at].
bool dibWithin(const std::string& b, std::size_t at, std::int64_t heightLimit)
{
    // The header's first four bytes give its size, which selects the layout.
    if (b.size() < at + 4)
        return false;
    const std::uint32_t headerSize = littleEndian32(b, at);
    if (headerSize == 12) {
        if (b.size() < at + 8)
            return false;
        // The 12-byte header stores its sides as unsigned 16-bit values.
        const int width = static_cast<unsigned char>(b[at + 4]) | static_cast<unsigned char>(b[at + 5]) << 8;
        const int height = static_cast<unsigned char>(b[at + 6]) | static_cast<unsigned char>(b[at + 7]) << 8;
        return width > 0 && height > 0 && width <= MAX_PICTURE_SIDE && height <= heightLimit;
    }
    // Other headers declare at least 16 bytes; only the width and height, at bytes 4 to 11, are
    // read.
    if (headerSize < 16 || b.size() < at + 12)
        return false;
    return sideWithin(littleEndian32(b, at + 4), MAX_PICTURE_SIDE) && sideWithin(littleEndian32(b, at + 8), heightLimit);
}

} // namespace

// A BMP's header follows its 14-byte file header. Otherwise the bytes are read as an icon
// directory: the image count at bytes 4 and 5, and 16-byte entries from byte 6. For example, a
// count of 2 needs at least 38 bytes.
bool systemPictureWithinBounds(const std::string& b)
{
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M')
        return dibWithin(b, 14, MAX_PICTURE_SIDE);
    if (b.size() < 6)
        return false;
    const std::size_t count = static_cast<unsigned char>(b[4]) | static_cast<unsigned char>(b[5]) << 8;
    if (count == 0 || b.size() < 6 + 16 * count)
        return false;
    // The system picks one of the images, so every one of them must be sound.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        // Each entry gives the image's length at +8 and its offset at +12. Both are held in 64
        // bits, so their sum cannot wrap.
        const std::uint64_t length = littleEndian32(b, entry + 8);
        const std::uint64_t at = littleEndian32(b, entry + 12);
        if (at + length > b.size())
            return false;
        const std::string_view image(b.data() + at, static_cast<std::size_t>(length));
        if (image.size() >= 24 && image.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
            // An embedded PNG's IHDR width and height sit at bytes 16 and 20 (8 for the signature,
            // 4 for the length, 4 for the type).
            const std::uint32_t width = bigEndian32(b, static_cast<std::size_t>(at) + 16);
            const std::uint32_t height = bigEndian32(b, static_cast<std::size_t>(at) + 20);
            if (width == 0 || height == 0 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE)
                return false;
        } else if (length < 12 || !dibWithin(b, static_cast<std::size_t>(at), 2 * MAX_PICTURE_SIDE)) {
            // The height of an icon's bitmap counts its colour and its mask rows.
            return false;
        }
    }
    return true;
}

// A BMP or icon is bounds-checked and then read by the system from the path. Anything else goes to
// decodePng, which gives nothing for bytes that are not a PNG.
std::optional<Picture> loadPicture(const std::string& path)
{
    std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    const std::string& b = *bytes;
    const bool bitmap = b.size() >= 2 && b[0] == 'B' && b[1] == 'M';
    const bool icon = b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0;
    if (bitmap || icon) {
        if (!systemPictureWithinBounds(b))
            return std::nullopt;
        // The file's copy is freed before the system reads the file again; b is not used after
        // this.
        bytes.reset();
        return loadSystemPicture(path);
    }
    return decodePng(b);
}

bool savePicture(const Picture& picture, const std::string& path)
{
    // Without memory nothing is written and the old file stays.
    try {
        // The whole file is encoded before writing starts, so an empty result leaves the old file
        // untouched.
        const std::string png = encodePng(picture);
        return !png.empty() && writeWholeFile(path, png);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
