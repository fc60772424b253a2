// Hostile files: oversized, damaged and endless input, and memory that runs
// out while reading or writing.
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "allocation_failure.h"
#include "commands/bind_slot.h"
#include "commands/skin_chooser.h"
#include "platform/files.h"
#include "profile_fixture.h"
#include "skin/face.h"
#include "store/paths.h"
#include "store/picture_files.h"
#include "store/settings.h"
#include "store/slot_table.h"

namespace {

using fixture::ProfileTest;
using fixture::SkinTest;

// The four bytes of v, most significant first, as PNG stores lengths and sizes; for example, 13
// becomes 00 00 00 0D.
std::string bigEndian(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The lowest byte comes first, using only the given number of bytes; for example, 54 with 4 bytes
// becomes 36 00 00 00, and with bytes = 2 it gives the 16-bit fields of bitmap and icon headers.
std::string littleEndian(std::uint32_t v, int bytes = 4)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

// The length counts only the data, while the CRC, computed with zlib's crc32 starting from 0,
// covers the type and the data but not the length.
std::string chunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    return bigEndian(static_cast<std::uint32_t>(data.size())) + body +
           bigEndian(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

const std::string PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// A sound PNG header declaring any size, followed by a little image data:
// small on disk however large the picture it claims.
std::string claimedPng(std::uint32_t width, std::uint32_t height)
{
    // The 13 bytes of IHDR data are width, height, bit depth 8, colour type 6 (RGBA), and zero for
    // compression, filter and interlace.
    const std::string ihdr = bigEndian(width) + bigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // 4096 zero bytes compress to a few dozen, so the file stays small whatever width and height
    // it declares.
    const std::string rows(4096, '\0');
    // compressBound gives room for the worst case; compress then lowers size to the real length,
    // and resize trims the buffer to it.
    uLongf size = compressBound(rows.size());
    std::string idat(size, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), rows.size());
    idat.resize(size);
    return PNG_SIGNATURE + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

// A PNG with one more chunk between IHDR and IDAT.
std::string withChunk(const std::string& png, const std::string& type, const std::string& data)
{
    // 33 = 8 signature bytes + 12 bytes of chunk framing (length, type, CRC) + 13 bytes of IHDR
    // data, so this assumes the PNG opens with a 13-byte IHDR.
    const std::size_t afterIhdr = 8 + 12 + 13;
    return png.substr(0, afterIhdr) + chunk(type, data) + png.substr(afterIhdr);
}

Picture patterned(int w, int h, bool alpha)
{
    // Each byte is i * 131 + i / 5, cut to its low 8 bits, so neighbouring bytes differ and a
    // mix-up of rows or channels shows in the comparison; for example, i = 5 gives 655 + 1 = 656,
    // which becomes 144.
    Picture p = makePicture(w, h, alpha);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = static_cast<std::uint8_t>(i * 131 + i / 5);
    return p;
}

TEST(PictureBounds, SidesBeyondTheBoundReadAsUnreadable)
{
    struct Case {
        int width, height;
        bool read;
    } cases[] = {
        {MAX_PICTURE_SIDE, 1, true},      {1, MAX_PICTURE_SIDE, true},      {MAX_PICTURE_SIDE, 4, true},
        {MAX_PICTURE_SIDE + 1, 1, false}, {1, MAX_PICTURE_SIDE + 1, false}, {2 * MAX_PICTURE_SIDE, 2, false},
    };
    for (const Case& c : cases) {
        const Picture p = patterned(c.width, c.height, true);
        const std::optional<Picture> read = decodePng(encodePng(p));
        EXPECT_EQ(read.has_value(), c.read) << c.width << "x" << c.height;
        // Pixels are compared only where a read was expected and happened, so a wrongly accepted
        // case fails on has_value alone.
        if (read && c.read) {
            EXPECT_EQ(read->pixels, p.pixels);
        }
    }
}

TEST(PictureBounds, HugeDeclaredSizeSmallOnDiskReadsAsUnreadable)
{
    for (std::uint32_t side : {16384u, 65535u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        // Every declared side here is past the bound while the data stays tiny, so the decoder
        // must refuse on what the header claims.
        EXPECT_FALSE(decodePng(claimedPng(side, side)).has_value()) << side;
        EXPECT_FALSE(decodePng(claimedPng(side, 1)).has_value()) << side;
    }
    EXPECT_FALSE(decodePng(claimedPng(0, 0)).has_value());
}

TEST(PictureBounds, LargeAncillaryChunksAreSkipped)
{
    const Picture p = patterned(5, 3, false);
    const std::string png = encodePng(p);
    const std::string big(1 << 20, 'x');
    // The zTXt data is a keyword, a zero separator, compression method 0, and then the zlib stream
    // of the 1 MiB text; the same bytes serve as the iCCP data.
    std::string compressedText = "comment";
    compressedText += '\0';
    compressedText += '\0';
    {
        uLongf size = compressBound(big.size());
        std::string z(size, '\0');
        compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(big.data()), big.size());
        z.resize(size);
        compressedText += z;
    }
    const std::pair<std::string, std::string> chunks[] = {
        {"tEXt", "comment" + std::string(1, '\0') + big},
        {"zTXt", compressedText},
        {"iCCP", compressedText},
        {"prVt", big},
        {"sPLT", "p" + std::string(1, '\0') + "\x08" + std::string(6 * 100000, '\0')},
    };
    for (const auto& [type, data] : chunks) {
        const std::optional<Picture> read = decodePng(withChunk(png, type, data));
        // Each file must still decode to the very pixels that were encoded, with the large chunk
        // passed over.
        ASSERT_TRUE(read.has_value()) << type;
        EXPECT_EQ(read->pixels, p.pixels) << type;
    }
}

// A chunk header that declares a length far beyond the file's end.
std::string claimedChunk(const std::string& type, std::uint32_t length)
{
    // The length claimed is followed only by the type and 100 filler bytes, with no CRC.
    return bigEndian(length) + type + std::string(100, '\xC4');
}

TEST(PictureBounds, SmallFilesNeverAskForMuchMemory)
{
    // 8 + 25 keeps the signature and the whole IHDR chunk, that is, 4 length bytes, 4 type bytes,
    // 13 data bytes and 4 CRC bytes.
    const std::string header = claimedPng(4, 4).substr(0, 8 + 25);
    // The first case is a fuzzing find: libpng allocated the declared 2 GB of sCAL.
    const std::string cases[] = {
        std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x04\0\0\0\x04\x02\x03\0\0\0\xd4\x9f\x76\xed\x7a"
                    "\0\0\x0c\x73sCALIE\xff",
                    45) + std::string(75, '\xC4') + "\x7e\xfc\xe3\x54\x78\xda\x63\x90\x66\x6e\xae\x42\x60\x82",
        header + claimedChunk("sCAL", 0x7FFFFFFF), header + claimedChunk("pCAL", 0x7FFFFFFF),
        header + claimedChunk("iCCP", 0x7FFFFFFF), header + claimedChunk("tEXt", 0x7FFFFFFF),
        header + claimedChunk("zTXt", 0x7FFFFFFF), header + claimedChunk("iTXt", 0x7FFFFFFF),
        header + claimedChunk("sPLT", 0x7FFFFFFF), header + claimedChunk("eXIf", 0x7FFFFFFF),
        header + claimedChunk("prVt", 0x7FFFFFFF), header + claimedChunk("IDAT", 0x7FFFFFFF),
        header + claimedChunk("PLTE", 0x7FFFFFFF), claimedPng(16384, 16384), claimedPng(0x7FFFFFFF, 0x7FFFFFFF),
    };
    for (const std::string& bytes : cases) {
        // The value from before decoding is discarded; the value taken after decoding must stay
        // below 256 * 1024 = 262144 bytes for a file only a few hundred bytes long.
        allocation::takeLargest();
        // 33 header bytes plus 4 length bytes put the next chunk's type at offset 37, so a failure
        // names the chunk, such as sCAL, or IDAT for the claimedPng cases.
        EXPECT_FALSE(decodePng(bytes).has_value()) << bytes.substr(37, 4);
        EXPECT_LT(allocation::takeLargest(), std::size_t{256 * 1024}) << bytes.substr(37, 4);
    }
}

// BMP and icon headers as the system would read them.
std::string bitmapHeader(std::int32_t width, std::int32_t height)
{
    // A 14-byte file header ("BM", size 54, reserved, pixel offset 54) followed by a 40-byte info
    // header of size, width, height, 1 plane, 24 bits and 24 zero bytes; 14 + 40 = 54. A negative
    // int32 keeps its bits through the cast, so -2 arrives as a top-down height.
    return "BM" + littleEndian(54) + littleEndian(0) + littleEndian(54) + littleEndian(40) +
           littleEndian(static_cast<std::uint32_t>(width)) + littleEndian(static_cast<std::uint32_t>(height)) +
           littleEndian(1, 2) + littleEndian(24, 2) + std::string(24, '\0');
}

std::string coreBitmapHeader(std::uint16_t width, std::uint16_t height)
{
    // The 12-byte core header holds 16-bit width and height, and 14 + 12 = 26 gives both the file
    // size and the pixel offset.
    return "BM" + littleEndian(26) + littleEndian(0) + littleEndian(26) + littleEndian(12) + littleEndian(width, 2) +
           littleEndian(height, 2) + littleEndian(1, 2) + littleEndian(24, 2);
}

// An icon directory whose entries hold the given images.
std::string iconFile(const std::vector<std::string>& images, std::uint32_t offsetShift = 0)
{
    // The icon header is reserved 0, type 1, then the number of images.
    std::string directory = littleEndian(0, 2) + littleEndian(1, 2) + littleEndian(images.size(), 2);
    std::string data;
    // Image data starts after the 6-byte header and one 16-byte entry per image; for example, two
    // images put the first at offset 38.
    std::uint32_t at = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const std::string& image : images) {
        // Each entry gives 32 as width and height, zero colour count and reserved byte, 1 plane,
        // 32 bits, then the image's length and its offset; offsetShift pushes that offset past
        // where the bytes really are.
        directory += std::string("\x20\x20\x00\x00", 4) + littleEndian(1, 2) + littleEndian(32, 2) +
                     littleEndian(static_cast<std::uint32_t>(image.size())) + littleEndian(at + offsetShift);
        at += static_cast<std::uint32_t>(image.size());
        data += image;
    }
    return directory + data;
}

std::string iconBitmap(std::int32_t width, std::int32_t heightTwice)
{
    // Only the 40-byte header, with no pixel rows after it; the height passed in is twice the
    // icon's height, covering colour rows and mask rows.
    return littleEndian(40) + littleEndian(static_cast<std::uint32_t>(width)) +
           littleEndian(static_cast<std::uint32_t>(heightTwice)) + littleEndian(1, 2) + littleEndian(32, 2) +
           std::string(24, '\0');
}

TEST(PictureBounds, SystemPictureHeadersAreCheckedBeforeReading)
{
    const int max = MAX_PICTURE_SIDE;
    struct Case {
        const char* what;
        std::string bytes;
        bool within;
    } cases[] = {
        {"bitmap 2x2", bitmapHeader(2, 2), true},
        {"bitmap top-down", bitmapHeader(2, -2), true},
        {"bitmap at the bound", bitmapHeader(max, max), true},
        {"bitmap too wide", bitmapHeader(max + 1, 1), false},
        {"bitmap too high top-down", bitmapHeader(1, -(max + 1)), false},
        {"bitmap 16384 square", bitmapHeader(16384, 16384), false},
        {"bitmap height INT_MIN", bitmapHeader(1, INT_MIN), false},
        {"bitmap width 0", bitmapHeader(0, 5), false},
        {"bitmap core header", coreBitmapHeader(3, 3), true},
        {"bitmap core header too wide", coreBitmapHeader(65535, 1), false},
        {"bitmap header cut short", bitmapHeader(2, 2).substr(0, 20), false},
        {"bitmap of 2 bytes", "BM", false},
        {"icon with a PNG", iconFile({claimedPng(32, 32)}), true},
        {"icon with a huge PNG", iconFile({claimedPng(16384, 16384)}), false},
        {"icon with a bitmap", iconFile({iconBitmap(32, 64)}), true},
        {"icon bitmap at the bound", iconFile({iconBitmap(max, 2 * max)}), true},
        {"icon with a huge bitmap", iconFile({iconBitmap(4 * max, 8 * max)}), false},
        {"icon with a huge second image", iconFile({iconBitmap(16, 32), claimedPng(65535, 65535)}), false},
        {"icon image outside the file", iconFile({iconBitmap(16, 32)}, 1000), false},
        {"icon without images", iconFile({}), false},
        {"icon directory cut short", iconFile({iconBitmap(16, 32)}).substr(0, 12), false},
    };
    // Only the headers are checked, and most of these cases carry no pixel data at all.
    for (const Case& c : cases)
        EXPECT_EQ(systemPictureWithinBounds(c.bytes), c.within) << c.what;
}

using FileBounds = ProfileTest;

TEST_F(FileBounds, FilesLongerThanTheBoundReadAsUnreadable)
{
    // A file of exactly MAX_READ_SIZE bytes reads whole, while one byte more makes the read fail
    // instead of returning a cut-off file.
    const std::string atBound(MAX_READ_SIZE, 'a');
    fixture::writeBytes(dir / "at", atBound);
    fixture::writeBytes(dir / "over", atBound + "b");
    const std::optional<std::string> at = readWholeFile(dir.string() + "\\at");
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->size(), MAX_READ_SIZE);
    EXPECT_FALSE(readWholeFile(dir.string() + "\\over").has_value());
}

TEST_F(FileBounds, ListingStopsAtTheBound)
{
    // Ten more files than the bound are made, and the listing still counts as Listed, stopping at
    // exactly MAX_LISTED_NAMES names.
    for (std::size_t i = 0; i < MAX_LISTED_NAMES + 10; ++i)
        fixture::writeBytes(dir / ("skin" + std::to_string(i) + "_l1"), "");
    std::vector<std::string> names;
    ASSERT_EQ(listFolder(dir.string() + "\\*.*", &names), ListResult::Listed);
    EXPECT_EQ(names.size(), MAX_LISTED_NAMES);
}

TEST(HostileSettings, ReadByTheRulesWhateverTheirSize)
{
    const std::string lines(2'000'000, '\n');
    struct Case {
        const char* what;
        std::string file;
        std::int32_t programs;
        std::int32_t radius;
        std::string skin;
    } cases[] = {
        {"megabytes of comments before the group", std::string(3'000'000, ';') + "\n[General]\nprograms=7\nradius=80\n",
         7, 80, "skin1"},
        {"megabytes of blank lines between the keys", "[General]\n" + lines + "programs=9" + lines + "skin=x\n", 9, 100,
         "x"},
        // Longer than a skin's layer files can be named: the default.
        {"one endless skin line", "[General]\r\nskin = " + std::string(5'000'000, 'k'), 5, 100, "skin1"},
        {"endless number", "[General]\nprograms=" + std::string(1'000'000, '9') + "\nradius=-" +
                               std::string(1'000'000, '9'),
         INT32_MAX, 64, "skin1"},
        {"many keys before the ones read", "[General]\n" + std::string(1'000'000, 'x') + "=1\n" + "radius=70\n", 5, 70,
         "skin1"},
        {"many groups before General", std::string(500'000, '[') + "\n[General]\nprograms=2\n", 2, 100, "skin1"},
        {"zero bytes are text", std::string("[General]\nskin = a\0b\0\nprograms=\0" "3\n", 34), 0, 100,
         std::string("a\0b\0", 4)},
        {"zero byte in the group name", std::string("[Gene\0ral]\nprograms=3\n", 22), 5, 100, "skin1"},
        {"bytes above 0x7F are kept", "[General]\nskin = \xE4\xFF\x80\n", 5, 100, "\xE4\xFF\x80"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF[General]\nskin = \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\n", 5, 100,
         "\xE4\x80??"},
        {"only line ends", std::string(4'000'000, '\r'), 5, 100, "skin1"},
    };
    for (const Case& c : cases) {
        const Settings s = parseSettings(c.file).value();
        EXPECT_EQ(s.programs, c.programs) << c.what;
        EXPECT_EQ(s.radius, c.radius) << c.what;
        // EXPECT_TRUE on == keeps a failure message from printing a parsed skin that could run to
        // megabytes.
        EXPECT_TRUE(s.skin == c.skin) << c.what;
    }
}

TEST(HostileDescriptor, ReadByTheRulesWhateverTheirSize)
{
    struct Case {
        const char* what;
        std::string file;
        std::string path;
        std::string name;
        // An int, so a folder byte of 0xFF is expected as 255, not as -1.
        int isFolder;
    } cases[] = {
        {"endless path line", std::string(8'000'000, 'p'), std::string(8'000'000, 'p'), "", 0},
        {"long path and name", std::string(3'000'000, 'p') + "\r\n" + std::string(3'000'000, 'n') + "\r\n\x01",
         std::string(3'000'000, 'p'), std::string(3'000'000, 'n'), 1},
        {"megabytes after the folder byte", "p\r\nn\r\n\x01" + std::string(4'000'000, 'x'), "p", "n", 1},
        {"only zero bytes", std::string(1'000'000, '\0'), "", "", 0},
        {"bytes above 0x7F", "C:\\\x80\xFF\r\n\xE4\r\n\xFF", "C:\\\x80\xFF", "\xE4", 0xFF},
    };
    for (const Case& c : cases) {
        const std::optional<Descriptor> d = parseDescriptor(c.file);
        ASSERT_TRUE(d.has_value()) << c.what;
        // EXPECT_TRUE on == keeps a failure message from printing strings that run to millions of
        // bytes.
        EXPECT_TRUE(d->path == c.path) << c.what;
        EXPECT_TRUE(d->name == c.name) << c.what;
        EXPECT_EQ(d->isFolder, c.isFolder) << c.what;
    }
}

TEST(HostileSkinFolder, ThousandsOfEntriesGiveOneRowPerSkin)
{
    SkinNameList list;
    int added = 0;
    // Every one of 20000 skins appears as three layer files, _l1 to _l3, over three rounds; only
    // the first entry seen for each skin adds a row, so added ends at 20000, not 60000.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 20000; ++i)
            added += addSkinEntry(list, "skin" + std::to_string(i) + "_l" + std::to_string(round + 1));
    EXPECT_EQ(added, 20000);
    ASSERT_EQ(list.names.size(), 20000u);
    EXPECT_EQ(list.names[12345], "skin12345");
    // current follows the skin named by the latest entry: after the loops that is skin19999, and
    // after re-adding skin7_l2, which adds no row, it is 7.
    EXPECT_EQ(list.current, 19999);
    EXPECT_FALSE(addSkinEntry(list, "skin7_l2"));
    EXPECT_EQ(list.current, 7);
}

// Out of memory: a file being read reads as missing or unreadable, never
// as something else, and the program goes on.
using OutOfMemory = ProfileTest;

TEST_F(OutOfMemory, ReadingSettingsGivesTheFileOrNothing)
{
    makeDataFolder();
    // The skin name is long enough that holding it needs heap memory, so it too can meet a failed
    // allocation.
    const std::string skin = "a skin name too long to be kept inline";
    fixture::writeBytes(data / "data.ini", "\xEF\xBB\xBF[General]\r\nprograms = 3\r\nradius = 70\r\nskin = " + skin);
    const std::string path = settingsFilePath();
    int failures = 0;
    allocation::sweep(
        [&] {
            const std::optional<std::string> bytes = readWholeFile(path);
            return bytes ? parseSettings(*bytes) : std::nullopt;
        },
        [&](const std::optional<Settings>& s, bool failed) {
            // Each run yields either all three values from the file or nothing at all, and nothing
            // only when an allocation failed.
            EXPECT_TRUE(s ? s->programs == 3 && s->radius == 70 && s->skin == skin : failed);
            failures += failed;
        });
    // At least one run must have had a failure, so the sweep really reached the read and the
    // parse.
    EXPECT_GT(failures, 0);
}

TEST_F(OutOfMemory, ASettingsFileThatCouldNotBeReadIsNotOverwritten)
{
    makeDataFolder();
    const std::string file = "[General]\r\nprograms = 12\r\nradius = 170\r\nskin = a skin name too long to be kept inline\r\n";
    fixture::writeBytes(data / "data.ini", file);
    allocation::sweep(
        [&] {
            try {
                loadSettings();
            } catch (const std::bad_alloc&) {
                return false; // a path could not be built: the program ends here
            }
            return true;
        },
        [&](bool loaded, bool) {
            // What the end of the run writes: the file's own values, or nothing.
            if (loaded)
                saveSettings();
            // A save after a load that succeeded must write back exactly these bytes, and a load
            // that failed must lead to no write.
            EXPECT_EQ(dataFile("data.ini"), file);
        });
}

TEST_F(OutOfMemory, ASlotTableTooLargeForMemoryLeavesTheSettingsFileAsItIs)
{
    makeDataFolder();
    const std::string file = settingsBytes(Settings{4000, 170, "skin2"});
    fixture::writeBytes(data / "data.ini", file);
    loadSettings();
    SlotTable().swap(slotTable); // no room left over from an earlier table
    // With 4000 programs, the table needs more than 64 KiB, so only allocations above that size
    // fail.
    allocation::failAbove(64 * 1024);
    allocateSlotTable();
    // stop must report that an allocation was refused.
    EXPECT_TRUE(allocation::stop());
    // The table falls back to the default number of programs plus one slot.
    EXPECT_EQ(slotTable.size(), static_cast<std::size_t>(Settings{}.programs) + 1);
    // The save is refused, so the file keeps its 4000 instead of the fallback count.
    EXPECT_FALSE(saveSettings());
    EXPECT_EQ(dataFile("data.ini"), file);
}

TEST_F(OutOfMemory, ReadingADescriptorGivesTheFileOrNothing)
{
    makeDataFolder();
    const std::string longPath = "C:\\Program Files\\Some Vendor\\Some Program\\program.exe";
    fixture::writeBytes(data / "icon_0_p.zv", descriptorBytes(longPath, "a name longer than inline text", 1));
    const std::string path = descriptorFilePath(0);
    allocation::sweep(
        [&]() -> std::optional<Descriptor> {
            const std::optional<std::string> bytes = readWholeFile(path);
            return bytes ? parseDescriptor(*bytes) : std::nullopt;
        },
        [&](const std::optional<Descriptor>& d, bool failed) {
            // A missing descriptor is allowed only in a run where an allocation failed; otherwise
            // all three fields must match what was written.
            if (!d) {
                EXPECT_TRUE(failed);
                return;
            }
            EXPECT_EQ(d->path, longPath);
            EXPECT_EQ(d->name, "a name longer than inline text");
            EXPECT_EQ(d->isFolder, 1);
        });
}

TEST_F(OutOfMemory, LoadingSlotsGivesEachSlotWholeOrEmpty)
{
    makeDataFolder();
    const std::string longPath = "C:\\Program Files\\Some Vendor\\Some Program\\program.exe";
    fixture::writeBytes(data / "icon_0_p.zv", descriptorBytes(longPath, "a name longer than inline text", 0));
    fixture::writeBytes(data / "icon_0.png", encodePng(patterned(8, 8, true)));
    fixture::writeBytes(data / "icon_1_p.zv", descriptorBytes("D:\\Data\\", "Data", 1));
    settings.programs = 1;
    // programs = 1 gives a table of programs + 1 = 2 records: slot 0 with a descriptor and a face
    // picture, and slot 1, a folder with a descriptor and no picture.
    slotTable.assign(2, SlotRecord{});
    bool thrown = false;
    allocation::sweep(
        [&] {
            // Fresh records without asking for memory while it fails.
            releaseAllPictures();
            for (SlotRecord& record : slotTable)
                record = SlotRecord{};
            try {
                loadSlots();
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
            return 0;
        },
        [&](int, bool) {
            const SlotTable& table = slotTable;
            // A record still set to EMPTY_MARKER was not loaded and must keep the name "leer"; a
            // loaded record is whole, and NO_PICTURE marks one that was loaded without a face.
            const bool firstLoaded = table[0].face != EMPTY_MARKER;
            EXPECT_EQ(table[0].name, firstLoaded ? "a name longer than inline text" : "leer");
            EXPECT_EQ(table[0].path, firstLoaded ? longPath : "");
            if (firstLoaded && table[0].face != NO_PICTURE) {
                EXPECT_EQ(pictureOf(table[0].face)->pixels, patterned(8, 8, true).pixels);
            }
            const bool secondLoaded = table[1].face != EMPTY_MARKER;
            EXPECT_EQ(table[1].name, secondLoaded ? "Data" : "leer");
            EXPECT_EQ(table[1].isFolder, secondLoaded ? 1 : 0);
        });
    // Across every run, loadSlots never let bad_alloc escape.
    EXPECT_FALSE(thrown);
}

TEST_F(OutOfMemory, ReadingAPictureGivesThePictureOrNone)
{
    makeDataFolder();
    const Picture p = patterned(40, 30, true);
    fixture::writeBytes(data / "icon_0.png", encodePng(p));
    const std::string path = faceFilePath(0);
    int failures = 0;
    allocation::sweep([&] { return loadPicture(path); },
                      [&](const std::optional<Picture>& read, bool failed) {
                          if (read) {
                              EXPECT_EQ(read->pixels, p.pixels);
                          } else {
                              EXPECT_TRUE(failed);
                          }
                          failures += failed;
                      });
    // More than ten runs must have failed, so the sweep covers the allocations in reading and
    // decoding the picture.
    EXPECT_GT(failures, 10);
}

TEST_F(OutOfMemory, ListingGivesEveryNameOrFails)
{
    for (int i = 0; i < 50; ++i)
        fixture::writeBytes(dir / ("a longer file name than inline text " + std::to_string(i)), "");
    const std::string pattern = dir.string() + "\\*.*";
    allocation::sweep(
        [&] {
            std::vector<std::string> names;
            const ListResult result = listFolder(pattern, &names);
            return std::make_pair(result, names.size());
        },
        [&](const std::pair<ListResult, std::size_t>& r, bool failed) {
            if (r.first == ListResult::Failed) {
                EXPECT_TRUE(failed);
            } else {
                // 50 files plus "." and ".." make 52 names.
                EXPECT_EQ(r, std::make_pair(ListResult::Listed, std::size_t{52}));
            }
        });
}

TEST_F(OutOfMemory, SavingAPictureWritesItWholeOrLeavesTheOldFile)
{
    makeDataFolder();
    const std::string old = encodePng(patterned(3, 3, false));
    const Picture p = patterned(64, 64, true);
    const std::string path = faceFilePath(0);
    fixture::writeBytes(data / "icon_0.png", old);
    allocation::sweep(
        [&] {
            return savePicture(p, path);
        },
        [&](bool saved, bool failed) {
            const std::optional<std::string> now = dataFile("icon_0.png");
            if (saved) {
                EXPECT_EQ(decodePng(now.value())->pixels, p.pixels);
            } else {
                // A save that failed must leave the old bytes exactly.
                EXPECT_TRUE(failed && now == old);
            }
            // The old picture is put back after every run, so each run starts from the same file.
            fixture::writeBytes(data / "icon_0.png", old);
        });
}

using OutOfMemoryFace = SkinTest;

TEST_F(OutOfMemoryFace, ComposingAFaceWritesItWholeOrLeavesTheOldFile)
{
    const std::string old = encodePng(patterned(3, 3, false));
    const Picture icon = fixture::testIcon(32, 32);
    const std::optional<Picture> expected = composeFace(icon, faceFilePath(1));
    ASSERT_TRUE(expected.has_value());
    int failures = 0;
    // The copy into the argument and the path are the caller's, made before memory runs out.
    const std::string facePath = faceFilePath(1);
    // failAfter(allowed) lets the first allowed allocations succeed and fails the next; allowed
    // grows until a run completes with no failure, which ends the loop.
    for (long allowed = 0;; ++allowed) {
        fixture::writeBytes(data / "icon_1.png", old);
        Picture captured = icon;
        allocation::failAfter(allowed);
        const std::optional<Picture> face = composeFace(std::move(captured), facePath);
        const bool failed = allocation::stop();
        const std::optional<std::string> now = dataFile("icon_1.png");
        if (face) {
            EXPECT_EQ(face->pixels, expected->pixels) << allowed;
            // A face can be returned while the file still holds the old picture, so a returned
            // face does not by itself mean the file was replaced.
            EXPECT_TRUE(now == old || decodePng(*now)->pixels == expected->pixels) << allowed;
        } else {
            EXPECT_TRUE(failed) << allowed;
            EXPECT_EQ(now, old) << allowed;
        }
        failures += failed;
        if (!failed)
            break;
    }
    EXPECT_GT(failures, 0);
}

TEST_F(OutOfMemoryFace, ReassigningKeepsEveryBindingWholeWhereverMemoryRunsOut)
{
    bind(1, "C:\\old.exe");
    // The descriptor and captured icon of the old binding, which the checks compare against after
    // each run.
    const std::optional<std::string> oldDescriptor = dataFile("icon_1_p.zv");
    const std::optional<std::string> oldCaptured = dataFile("icon_1_org.png");
    scriptedUi.shellIcons["C:\\new.exe"] = fixture::testIcon(32, 32);
    const std::string newDescriptor = descriptorBytes("C:\\new.exe", "new.exe", 0);
    const std::string newCaptured = encodePng(fixture::testIcon(32, 32));
    for (long allowed = 0;; ++allowed) {
        allocation::failAfter(allowed);
        bool bound = false;
        try {
            bound = assignSlot("C:\\new.exe", 1);
        } catch (const std::bad_alloc&) {
            // Building a path or keeping the face ran out: the program would
            // end here, so only the files on disk matter.
        }
        const bool failed = allocation::stop();
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
        // The table shows the new path exactly when assignSlot returned true.
        EXPECT_EQ(slotTable[1].path, bound ? "C:\\new.exe" : "C:\\old.exe");
        // A descriptor on disk always comes with its own captured icon: the
        // next start never attaches one binding's pictures to another.
        const std::optional<std::string> descriptor = dataFile("icon_1_p.zv");
        if (descriptor == oldDescriptor) {
            EXPECT_EQ(dataFile("icon_1_org.png"), oldCaptured);
        } else if (descriptor) {
            EXPECT_EQ(descriptor, newDescriptor);
            EXPECT_EQ(dataFile("icon_1_org.png"), newCaptured);
        }
        if (bound) {
            // A binding that reports success must also have its new descriptor on disk.
            EXPECT_EQ(descriptor, newDescriptor);
        }
        if (!failed)
            break;
        // The slot is reset, any journal left is resolved, and the old binding is made again, so
        // the next run starts from the same state.
        releaseFace(1);
        slotTable[1] = SlotRecord{};
        // A journal that running out of memory left is resolved by the next command.
        ASSERT_TRUE(resolvePendingChange());
        bind(1, "C:\\old.exe");
    }
}

} // namespace
