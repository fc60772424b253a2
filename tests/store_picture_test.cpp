/*
 * Tests PNG encoding and decoding of Picture values, and the loading and saving of picture files.
 * Encoder output is split with chunksOf, checked chunk by chunk, inflated, and compared with the
 * stream that zlib itself makes at level 9. Decoding is fed files that libpng writes from
 * SourcePng descriptions, covering palettes, grey, 16-bit samples, tRNS transparency and
 * interlacing. The file tests use the ProfileTest data folder and the scripted UI: its
 * systemPictures map supplies what the system reader returns for BMP and icon files, and its log
 * shows whether that reader was asked.
 */
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "store/picture_files.h"
#include "profile_fixture.h"

namespace {

using fixture::ProfileTest;

// One PNG chunk: the four-letter type and its data, without the length and CRC fields.
struct Chunk {
    std::string type;
    std::string data;
};

std::uint32_t bigEndian(const std::string& s, std::size_t at)
{
    // Each char goes through uint8_t before widening, so bytes above 0x7F do not sign-extend;
    // "\0\0\0\x0D" gives 13.
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}

// Splits a PNG file into its chunks, checking every CRC on the way.
std::vector<Chunk> chunksOf(const std::string& png)
{
    std::vector<Chunk> chunks;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::size_t at = 8;
    // Each chunk takes length, type and CRC (12 bytes) plus its data; a trailing fragment shorter
    // than 12 bytes ends the loop, and the final check on at reports it.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = bigEndian(png, at);
        Chunk c{png.substr(at + 4, 4), png.substr(at + 8, length)};
        // The CRC covers type and data, so it starts at at + 4 and spans length + 4 bytes.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        EXPECT_EQ(bigEndian(png, at + 8 + length), crc) << c.type;
        chunks.push_back(c);
        // An IHDR with 13 data bytes moves at forward by 25, from 8 to 33.
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return chunks;
}

std::string inflated(const std::string& stream)
{
    // A 1 MiB buffer is enough here: the largest case, 200 x 150 RGBA, inflates to 150 * 801 =
    // 120150 bytes. uncompress sets size to the bytes it produced, and a larger stream would fail
    // the Z_OK check.
    std::string out(1 << 20, '\0');
    uLongf size = out.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.data()),
                         stream.size()),
              Z_OK);
    out.resize(size);
    return out;
}

Picture patterned(int w, int h, bool alpha)
{
    Picture p = makePicture(w, h, alpha);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xFF);
    return p;
}

// A PNG made by libpng's own writer, for the reading cases.
struct SourcePng {
    // The defaults describe an 8-bit RGB picture without interlacing, so each case sets only what
    // differs.
    int width = 0, height = 0, bitDepth = 8, colourType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha; // tRNS of a palette picture
    std::optional<png_color_16> transparent; // tRNS of grey and RGB pictures
    std::vector<std::vector<png_byte>> rows; // packed as the file stores them
};

void appendTo(png_structp png, png_bytep data, std::size_t n)
{
    // libpng's write callback: the io pointer is the std::string passed to png_set_write_fn, and
    // each block is appended to it.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}
// Writing to memory leaves nothing to flush.
void noFlush(png_structp) {}

std::string writeSource(SourcePng& s)
{
    std::string out;
    std::vector<png_bytep> rowPointers;
    // png_write_image takes every row at once, so the pointers are gathered first; s.rows must
    // hold one packed row for each line of height.
    for (auto& row : s.rows)
        rowPointers.push_back(row.data());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point; the test is marked failed and an empty
    // string is returned.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng could not write the source picture";
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendTo, noFlush);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    // A palette tRNS gives one alpha per entry, while grey and RGB pictures get a single
    // transparent colour through the png_color_16.
    if (!s.paletteAlpha.empty())
        png_set_tRNS(png, info, s.paletteAlpha.data(), static_cast<int>(s.paletteAlpha.size()), nullptr);
    if (s.transparent)
        png_set_tRNS(png, info, nullptr, 0, &*s.transparent);
    png_set_gAMA(png, info, 0.45455); // an extra chunk that reading ignores
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> pixel(const Picture& p, int x, int y)
{
    // Rows are width * channelsOf(p) bytes and the index is computed in size_t; in a 3 x 2 RGB
    // picture, (2, 1) starts at (1 * 3 + 2) * 3 = 15.
    const std::uint8_t* at = &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * channelsOf(p)];
    return {at, at + channelsOf(p)};
}

using U = std::vector<std::uint8_t>;

// --- writing ---

class Encoding : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(Encoding, OnlyIhdrIdatIendWithFixedParameters)
{
    // Checks the encoder's whole output: IHDR first, IEND last and empty, and only IDAT chunks in
    // between, whose data joined together is one zlib stream.
    const auto [w, h, alpha] = GetParam();
    const Picture p = patterned(w, h, alpha);
    const std::string png = encodePng(p);
    const std::vector<Chunk> chunks = chunksOf(png);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    std::string stream;
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].type, "IDAT");
        stream += chunks[i].data;
    }
    const std::string& ihdr = chunks.front().data;
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(bigEndian(ihdr, 0), std::uint32_t(w));
    EXPECT_EQ(bigEndian(ihdr, 4), std::uint32_t(h));
    EXPECT_EQ(ihdr[8], 8);                // bit depth
    EXPECT_EQ(ihdr[9], alpha ? 6 : 2);    // colour type
    EXPECT_EQ(ihdr.substr(10), std::string(3, '\0')); // compression, filter, interlace

    // zlib header: deflate with a 32 KB window, level-9 flag, no dictionary.
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(std::uint8_t(stream[0]), 0x78);
    EXPECT_EQ(std::uint8_t(stream[1]) >> 6, 3);
    EXPECT_EQ(std::uint8_t(stream[1]) & 0x20, 0);

    // Every row has filter byte 0 and the pixels unchanged.
    const std::string raw = inflated(stream);
    // The stride is 4 bytes per pixel with alpha and 3 without, and each inflated row adds one
    // filter byte; 3 x 5 RGB gives (9 + 1) * 5 = 50 bytes.
    const std::size_t stride = static_cast<std::size_t>(w) * (alpha ? 4 : 3);
    ASSERT_EQ(raw.size(), (stride + 1) * h);
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(raw[y * (stride + 1)], 0) << "row " << y;
        EXPECT_EQ(std::memcmp(raw.data() + y * (stride + 1) + 1, p.pixels.data() + y * stride, stride), 0);
    }

    // The same stream that zlib itself makes with these settings.
    z_stream z{};
    // Level 9 with window bits 15, memLevel 8 and the default strategy rebuilds the reference
    // stream, and the encoder's IDAT data must equal it byte for byte.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound leaves room for the whole output, so one deflate call with Z_FINISH reaches
    // Z_STREAM_END.
    std::string expected(deflateBound(&z, raw.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(expected.data());
    z.avail_out = static_cast<uInt>(expected.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    expected.resize(z.total_out);
    deflateEnd(&z);
    EXPECT_EQ(stream, expected);
}

// Sizes run from 1 x 1 through odd shapes such as 3 x 5 up to 200 x 150, with and without alpha.
INSTANTIATE_TEST_SUITE_P(Sizes, Encoding,
                         ::testing::Values(std::make_tuple(64, 64, true), std::make_tuple(32, 32, false),
                                           std::make_tuple(1, 1, true), std::make_tuple(3, 5, false),
                                           std::make_tuple(200, 150, true)));

TEST(Encoding, RoundTripKeepsEveryByte)
{
    for (bool alpha : {true, false}) {
        Picture p = patterned(64, 64, alpha);
        if (alpha)
            p.pixels[3] = 0; // straight alpha: colour kept under alpha 0
        const std::optional<Picture> back = decodePng(encodePng(p));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, 64);
        EXPECT_EQ(back->height, 64);
        EXPECT_EQ(back->hasAlpha, alpha);
        EXPECT_EQ(back->pixels, p.pixels);
    }
}

// A default Picture encodes to an empty string, not to a file.
TEST(Encoding, EmptyPictureGivesNoFile) { EXPECT_TRUE(encodePng(Picture{}).empty()); }

// --- reading ---

TEST(Decoding, PaletteWithTransparentEntryBecomesRgba)
{
    SourcePng s;
    s.width = 2;
    s.height = 1;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{10, 20, 30}, {40, 50, 60}};
    // Only entry 0 has a tRNS value, alpha 0; entry 1 lies past the list and reads as opaque 255.
    s.paletteAlpha = {0};
    s.rows = {{0, 1}};
    const std::optional<Picture> p = decodePng(writeSource(s));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->hasAlpha);
    EXPECT_EQ(pixel(*p, 0, 0), (U{10, 20, 30, 0}));
    EXPECT_EQ(pixel(*p, 1, 0), (U{40, 50, 60, 255}));
}

TEST(Decoding, PaletteWithoutTransparencyBecomesRgbEvenAtTwoBits)
{
    SourcePng s;
    s.width = 4;
    s.height = 1;
    s.bitDepth = 2;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    // The byte packs four 2-bit indices, high bits first: 00, 01, 10, 11, so the output is the
    // four palette colours in order.
    s.rows = {{0b00011011}};
    const std::optional<Picture> p = decodePng(writeSource(s));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->hasAlpha);
    EXPECT_EQ(p->pixels, (U{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(Decoding, GreyBecomesRgbAndIgnoresTransparencyAt8Bits)
{
    SourcePng s;
    s.width = 2;
    s.height = 1;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    // Grey 77 is marked transparent, but at 8 bits the decoder ignores tRNS, so 77 becomes opaque
    // RGB 77, 77, 77.
    s.transparent = png_color_16{0, 0, 0, 0, 77};
    s.rows = {{77, 200}};
    const std::optional<Picture> p = decodePng(writeSource(s));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->hasAlpha);
    EXPECT_EQ(p->pixels, (U{77, 77, 77, 200, 200, 200}));
}

TEST(Decoding, GreyWithAlphaBecomesRgba)
{
    SourcePng s;
    s.width = 1;
    s.height = 1;
    s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // The grey sample fills R, G and B, and the alpha sample is kept: 90, 33 becomes 90, 90, 90,
    // 33.
    s.rows = {{90, 33}};
    const std::optional<Picture> p = decodePng(writeSource(s));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->hasAlpha);
    EXPECT_EQ(p->pixels, (U{90, 90, 90, 33}));
}

struct LowGrey {
    int bitDepth;
    // Two samples of bitDepth bits, stored high bits first in one byte.
    png_byte packed; // two samples: the transparent 0, then the largest value
};

class DecodingLowGrey : public ::testing::TestWithParam<LowGrey> {};

TEST_P(DecodingLowGrey, WidenedAndTransparencyBecomesAlpha)
{
    const LowGrey c = GetParam();
    SourcePng s;
    s.width = 2;
    s.height = 1;
    s.bitDepth = c.bitDepth;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.transparent = png_color_16{0, 0, 0, 0, 0};
    s.rows = {{c.packed}};
    const std::optional<Picture> p = decodePng(writeSource(s));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->hasAlpha);
    EXPECT_EQ(p->pixels, (U{0, 0, 0, 0, 255, 255, 255, 255})) << "bit depth " << c.bitDepth;
}

// At 1 bit 0b01, at 2 bits 00 then 11, at 4 bits 0000 then 1111: the largest value widens to 255,
// while 0 matches the tRNS grey and gets alpha 0.
INSTANTIATE_TEST_SUITE_P(Depths, DecodingLowGrey,
                         ::testing::Values(LowGrey{1, 0b01000000}, LowGrey{2, 0b00110000}, LowGrey{4, 0b00001111}));

TEST(Decoding, SixteenBitsAreReducedToEight)
{
    SourcePng s;
    s.width = 1;
    s.height = 1;
    s.bitDepth = 16;
    s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    // Each 16-bit sample keeps its high byte: FFFF to FF, 1234 to 12, 0000 to 00, ABAB to AB.
    s.rows = {{0xFF, 0xFF, 0x12, 0x34, 0x00, 0x00, 0xAB, 0xAB}};
    const std::optional<Picture> p = decodePng(writeSource(s));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->hasAlpha);
    EXPECT_EQ(p->pixels, (U{0xFF, 0x12, 0x00, 0xAB}));
}

TEST(Decoding, SixteenBitGreyIgnoresTransparency)
{
    SourcePng s;
    s.width = 1;
    s.height = 1;
    s.bitDepth = 16;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    // The sample equals the tRNS grey 0x8080, yet at 16 bits transparency is ignored and the pixel
    // decodes to opaque 0x80.
    s.transparent = png_color_16{0, 0, 0, 0, 0x8080};
    s.rows = {{0x80, 0x80}};
    const std::optional<Picture> p = decodePng(writeSource(s));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->hasAlpha);
    EXPECT_EQ(p->pixels, (U{0x80, 0x80, 0x80}));
}

TEST(Decoding, RgbWithTransparencyStaysRgb)
{
    SourcePng s;
    s.width = 2;
    s.height = 1;
    s.colourType = PNG_COLOR_TYPE_RGB;
    // The first pixel, 1, 2, 3, equals the transparent colour, yet RGB keeps three channels and
    // the bytes are unchanged.
    s.transparent = png_color_16{0, 1, 2, 3, 0};
    s.rows = {{1, 2, 3, 4, 5, 6}};
    const std::optional<Picture> p = decodePng(writeSource(s));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->hasAlpha);
    EXPECT_EQ(p->pixels, (U{1, 2, 3, 4, 5, 6}));
}

TEST(Decoding, InterlacedIsReadWhole)
{
    SourcePng s;
    s.width = 9;
    s.height = 7;
    s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.interlaced = true;
    const Picture expected = patterned(9, 7, true);
    for (int y = 0; y < 7; ++y)
        s.rows.emplace_back(expected.pixels.begin() + y * 36, expected.pixels.begin() + (y + 1) * 36);
    const std::optional<Picture> p = decodePng(writeSource(s));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pixels, expected.pixels);
}

TEST(Decoding, GarbageAndDamageReadAsNone)
{
    const std::string good = encodePng(patterned(8, 8, true));
    std::string badCrc = good;
    // IHDR data spans bytes 16 to 28, so byte 30 lies in its stored CRC, which no longer matches.
    badCrc[30] ^= 1; // inside IHDR
    const std::string cases[] = {"", "garbage", good.substr(0, 8), good.substr(0, good.size() / 2), badCrc,
                                 std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0')};
    for (const std::string& bytes : cases)
        EXPECT_FALSE(decodePng(bytes)) << bytes.size() << " bytes";
}

// --- files ---

using PictureFiles = ProfileTest;

TEST_F(PictureFiles, LayerFileWithoutExtensionIsRead)
{
    makeDataFolder();
    const Picture p = patterned(64, 64, true);
    fixture::writeBytes(data / "skin1_l1", encodePng(p));
    // The file has no extension, and loadPicture still reads it as a PNG.
    const std::optional<Picture> back = loadPicture(data.string() + "\\skin1_l1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, p.pixels);
}

TEST_F(PictureFiles, SaveWritesExactlyTheEncodedBytesAndReplaces)
{
    makeDataFolder();
    // The old file of 100000 bytes is far longer than the new PNG, so the equality below also
    // shows that the file was replaced, not overwritten in place.
    fixture::writeBytes(data / "icon_0.png", std::string(100000, 'x'));
    const Picture p = patterned(32, 32, false);
    EXPECT_TRUE(savePicture(p, data.string() + "\\icon_0.png"));
    EXPECT_EQ(dataFile("icon_0.png"), encodePng(p));
}

TEST_F(PictureFiles, FailuresReadAsNoneAndWriteNothing)
{
    EXPECT_FALSE(loadPicture(data.string() + "\\missing"));
    // The data folder does not exist yet, so the save returns false.
    EXPECT_FALSE(savePicture(patterned(4, 4, true), data.string() + "\\icon_0.png"));
    makeDataFolder();
    fixture::writeBytes(data / "text", "not a picture at all");
    EXPECT_FALSE(loadPicture(data.string() + "\\text"));
}

std::string littleEndian(std::uint32_t v, int bytes)
{
    std::string out;
    // Writes the low byte first: littleEndian(54, 4) gives the bytes 0x36, 0, 0, 0.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// A BITMAPINFOHEADER of a 32-bit picture.
std::string infoHeader(std::uint32_t width, std::uint32_t height)
{
    // A 40-byte header: header size, width, height, one plane and 32 bits per pixel, then 24 zero
    // bytes for the remaining fields.
    return littleEndian(40, 4) + littleEndian(width, 4) + littleEndian(height, 4) + littleEndian(1, 2) +
           littleEndian(32, 2) + std::string(24, '\0');
}

// A 32-bit BMP file of width x 1 pixels, all black.
std::string bitmapFile(std::uint32_t width)
{
    // Pixel data is capped at four pixels, so a width beyond the bounds still makes a small file;
    // offset 54 is the 14-byte file header plus the 40-byte info header.
    const std::string pixels(4 * std::min<std::uint32_t>(width, 4), '\0');
    return "BM" + littleEndian(54 + static_cast<std::uint32_t>(pixels.size()), 4) + littleEndian(0, 4) +
           littleEndian(54, 4) + infoHeader(width, 1) + pixels;
}

// An icon file with one 32-bit 1 x 1 image: colour and mask rows.
std::string iconFile()
{
    // An icon image's header gives double the height, for colour rows then mask rows: height 2 for
    // 1 x 1, then 4 colour bytes and 4 mask bytes.
    const std::string image = infoHeader(1, 2) + std::string(8, '\0');
    // A 6-byte directory header for one icon, then one 16-byte entry: 1 x 1, no palette, one
    // plane, 32 bits, the image size, and offset 22 = 6 + 16.
    return std::string("\0\0\1\0\1\0", 6) + "\1\1" + std::string("\0\0\1\0\x20\0", 6) +
           littleEndian(static_cast<std::uint32_t>(image.size()), 4) + littleEndian(22, 4) + image;
}

// BMP and icon files are read by the system, as LoadImage reads them on
// Windows, once every side they declare is within bounds; a file that
// declares no picture or too large a one never reaches the system reader.
TEST_F(PictureFiles, BitmapsAndIconsWithinBoundsAreReadByTheSystem)
{
    makeDataFolder();
    const Picture read = patterned(3, 2, false);
    struct Case {
        const char* name;
        std::string bytes;
        bool systemReads; // the system reader has a picture for it
        // Whether loadPicture passes the file to the system reader at all.
        bool asked;
    };
    const Case cases[] = {
        {"face.bmp", bitmapFile(3), true, true},
        {"face.ico", iconFile(), true, true},
        {"broken.bmp", bitmapFile(3), false, true},  // the system refuses what it cannot read
        {"bitmap", "BM" + std::string(60, '\0'), true, false}, // no header size
        {"wide.bmp", bitmapFile(MAX_PICTURE_SIDE + 1), true, false},
        {"icon", std::string("\0\0\1\0", 4) + std::string(60, '\0'), true, false}, // no image
    };
    for (const Case& c : cases) {
        const std::string path = data.string() + "\\" + c.name;
        fixture::writeBytes(data / c.name, c.bytes);
        // A registered picture is what the scripted system reader returns for this path;
        // broken.bmp has none, so the reader is asked but returns nothing.
        if (c.systemReads)
            scriptedUi.systemPictures[path] = read;
        // Clearing the log lets scriptedCalls show only this case's calls.
        scriptedUi.log.clear();
        const std::optional<Picture> p = loadPicture(path);
        // A picture comes back only when the file passes the bounds checks and the system reader
        // has one for it.
        EXPECT_EQ(p.has_value(), c.systemReads && c.asked) << c.name;
        if (p) {
            EXPECT_EQ(p->pixels, read.pixels) << c.name;
        }
        EXPECT_EQ(scriptedCalls("loadSystemPicture"),
                  c.asked ? std::vector<std::string>{"loadSystemPicture " + path} : std::vector<std::string>{})
            << c.name;
    }
}

} // namespace
