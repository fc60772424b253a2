/*
 * Tests the slot store. Covers parsing and writing the per-slot descriptor files, loading slots
 * from icon_n files into the global slotTable, planning renumbering moves, releasing face
 * pictures, and resizing and clearing the table. SlotFiles creates a data folder per test.
 * writeSlot puts a face PNG, a descriptor and a captured-icon file on disk for one slot. load sets
 * settings.programs, then allocates the table (whose size follows that count), then loads the
 * slots. Tests outside the fixture reset slotTable and settings themselves, since both are shared
 * globals.
 */
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "store/paths.h"
#include "store/picture_files.h"
#include "store/picture_handles.h"
#include "store/settings.h"
#include "store/slot_table.h"
#include "profile_fixture.h"

namespace {

using fixture::ProfileTest;

// One descriptor scenario: a description, the raw bytes, and the expected path, name and folder
// value.
struct DescriptorCase {
    const char* what;
    std::string bytes;
    std::string path;
    std::string name;
    int isFolder;
};

class DescriptorReading : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorReading, Fields)
{
    const DescriptorCase& c = GetParam();
    // value() throws when parseDescriptor yields nothing, so even the empty file must give a
    // Descriptor.
    const Descriptor d = parseDescriptor(c.bytes).value();
    EXPECT_EQ(d.path, c.path) << c.what;
    EXPECT_EQ(d.name, c.name) << c.what;
    EXPECT_EQ(d.isFolder, c.isFolder) << c.what;
}

// Lines end at CR LF, a lone LF, a lone CR, or a zero byte. The byte after the second line is
// isFolder, kept as is. So in "p\n\rn\r\n\x01" the CR ends an empty name and 'n' becomes isFolder;
// a missing byte reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Files, DescriptorReading,
    ::testing::Values(
        DescriptorCase{"CR LF", std::string("C:\\Tools\\edit.exe\r\nedit.exe\r\n\0", 30), "C:\\Tools\\edit.exe",
                       "edit.exe", 0},
        DescriptorCase{"folder", "C:\\Data\\Pictures\\\r\nPictures\r\n\x01", "C:\\Data\\Pictures\\", "Pictures", 1},
        DescriptorCase{"LF only", "C:\\a.exe\na.exe\n\x01", "C:\\a.exe", "a.exe", 1},
        DescriptorCase{"CR only", "C:\\a.exe\ra.exe\r\x01", "C:\\a.exe", "a.exe", 1},
        DescriptorCase{"LF CR is two line ends", "p\n\rn\r\n\x01", "p", "", 'n'},
        DescriptorCase{"ends after the path line", "C:\\a.exe\r\n", "C:\\a.exe", "", 0},
        DescriptorCase{"ends inside the path", "C:\\a", "C:\\a", "", 0},
        DescriptorCase{"no folder byte", "p\r\nn\r\n", "p", "n", 0},
        DescriptorCase{"zero bytes end lines", std::string("p\0n\0\x01", 5), "p", "n", 1},
        DescriptorCase{"empty texts", std::string("\r\n\r\n\x01", 5), "", "", 1},
        DescriptorCase{"empty file", "", "", "", 0},
        DescriptorCase{"other folder bytes kept", "p\r\nn\r\n\x07more", "p", "n", 7},
        DescriptorCase{"single-byte text kept", "C:\\\xC4rger\\x.exe\r\n\xC4 x\r\n\x00", "C:\\\xC4rger\\x.exe",
                       "\xC4 x", 0}));

TEST(DescriptorBytes, LayoutAndLength)
{
    // The layout is path, CRLF, name, CRLF, one flag byte. Here that is 17 + 2 + 8 + 2 + 1 = 30
    // bytes.
    const std::string bytes = descriptorBytes("C:\\Tools\\edit.exe", "edit.exe", 0);
    EXPECT_EQ(bytes, std::string("C:\\Tools\\edit.exe\r\nedit.exe\r\n\0", 30));
    EXPECT_EQ(descriptorBytes("", "", 1), std::string("\r\n\r\n\x01", 5));
    // Writing and then parsing gives back the same three fields, including a path ending in a
    // backslash.
    const Descriptor d = parseDescriptor(descriptorBytes("C:\\x\\", "x", 1)).value();
    EXPECT_EQ(d.path, "C:\\x\\");
    EXPECT_EQ(d.name, "x");
    EXPECT_EQ(d.isFolder, 1);
}

// A 64x64 picture with alpha 255 and every colour byte set to level. Its first byte therefore
// identifies which slot's face was loaded.
Picture colouredFace(std::uint8_t level)
{
    Picture p = makePicture(64, 64, true);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = i % 4 == 3 ? 255 : level;
    return p;
}

class SlotFiles : public ProfileTest {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        makeDataFolder();
    }

    // Slot n on disk: face, descriptor and captured icon with recognisable content.
    void writeSlot(int n, const std::string& path, const std::string& name, std::uint8_t isFolder = 0)
    {
        // Slot n's face has level n*10, so slot 3's face reads 30.
        fixture::writeBytes(data / ("icon_" + std::to_string(n) + ".png"), encodePng(colouredFace(std::uint8_t(n * 10))));
        fixture::writeBytes(data / ("icon_" + std::to_string(n) + "_p.zv"), descriptorBytes(path, name, isFolder));
        fixture::writeBytes(data / ("icon_" + std::to_string(n) + "_org.png"), "captured " + std::to_string(n));
    }

    // Returns 0 when the slot has no picture, the same as slot 0's level. Slot 0's check therefore
    // also asserts that its face is above EMPTY_MARKER.
    std::uint8_t faceLevel(int n) const
    {
        const Picture* p = pictureOf(slotTable[n].face);
        return p ? p->pixels[0] : 0;
    }

    // Sorted, so that comparisons do not depend on the directory's listing order.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(data))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Loads slots 0..programs from disk.
    void load(int programs)
    {
        settings.programs = programs;
        allocateSlotTable();
        loadSlots();
    }
};

TEST_F(SlotFiles, LoadFillsAssignedSlotsAndLeavesTheOthersEmpty)
{
    writeSlot(0, "C:\\Tools\\edit.exe", "edit.exe");
    writeSlot(3, "C:\\Data\\", "Data", 1);
    writeSlot(7, "C:\\beyond.exe", "beyond.exe"); // above programs: ignored
    // load(5) allocates records 0 through 5. Slot 7 on disk lies above that range and is not
    // loaded.
    load(5);
    ASSERT_EQ(slotTable.size(), 6u);
    EXPECT_EQ(slotTable[0].name, "edit.exe");
    EXPECT_EQ(slotTable[0].path, "C:\\Tools\\edit.exe");
    EXPECT_EQ(slotTable[0].isFolder, 0);
    EXPECT_GT(slotTable[0].face, EMPTY_MARKER);
    EXPECT_EQ(faceLevel(0), 0);
    EXPECT_EQ(slotTable[3].name, "Data");
    EXPECT_EQ(slotTable[3].isFolder, 1);
    EXPECT_EQ(faceLevel(3), 30);
    // Unassigned slots get EMPTY_MARKER, the name "leer", an empty path and isFolder 0.
    for (int i : {1, 2, 4, 5}) {
        EXPECT_EQ(slotTable[i].face, EMPTY_MARKER) << i;
        EXPECT_EQ(slotTable[i].name, "leer") << i;
        EXPECT_EQ(slotTable[i].path, "") << i;
        EXPECT_EQ(slotTable[i].isFolder, 0) << i;
    }
}

TEST_F(SlotFiles, DescriptorWithoutReadableFaceGivesASlotWithoutPicture)
{
    // A descriptor with no readable face still binds the slot, marked NO_PICTURE rather than
    // EMPTY_MARKER.
    fixture::writeBytes(data / "icon_0_p.zv", "C:\\a.exe\na.exe\n");
    fixture::writeBytes(data / "icon_1_p.zv", descriptorBytes("C:\\b.exe", "b.exe", 0));
    fixture::writeBytes(data / "icon_1.png", "broken");
    load(1);
    EXPECT_EQ(slotTable[0].name, "a.exe");
    EXPECT_EQ(slotTable[0].face, NO_PICTURE);
    EXPECT_EQ(slotTable[1].face, NO_PICTURE);
}

TEST_F(SlotFiles, ADescriptorWithoutAPathBindsNothing)
{
    // All four descriptors parse to an empty path: an empty file, an empty first line, a lone zero
    // byte, and blank lines. A face file alone does not bind the slot.
    const std::string descriptors[] = {"", std::string("\r\nname\r\n\0", 9), std::string("\0", 1), "\n\n"};
    for (const std::string& bytes : descriptors) {
        fixture::writeBytes(data / "icon_0_p.zv", bytes);
        fixture::writeBytes(data / "icon_0.png", encodePng(makePicture(64, 64, true)));
        load(0);
        EXPECT_EQ(slotTable[0].face, EMPTY_MARKER) << ::testing::PrintToString(bytes);
        EXPECT_EQ(slotTable[0].name, "leer") << ::testing::PrintToString(bytes);
    }
}

TEST_F(SlotFiles, AFolderInPlaceOfASlotFileLeavesTheDeletionUndone)
{
    writeSlot(0, "C:\\p0.exe", "p0.exe");
    writeSlot(1, "C:\\p1.exe", "p1.exe");
    writeSlot(2, "C:\\p2.exe", "p2.exe");
    load(2);
    // A captured-icon file of slot 1 that cannot be moved as a file: a folder of that name.
    std::filesystem::remove(data / "icon_1_org.png");
    // A directory with the captured-icon file's name cannot be moved as a file.
    std::filesystem::create_directory(data / "icon_1_org.png");
    const std::vector<std::string> before = files();
    // For both starting slots the plan must fail, with every file name and content left as before.
    for (int s : {0, 1}) {
        FileMoves moves;
        EXPECT_FALSE(planRenumbering(s, moves)) << s;
        EXPECT_EQ(files(), before) << s;
        EXPECT_EQ(dataFile("icon_0_p.zv"), descriptorBytes("C:\\p0.exe", "p0.exe", 0)) << s;
        EXPECT_EQ(dataFile("icon_1_p.zv"), descriptorBytes("C:\\p1.exe", "p1.exe", 0)) << s;
        EXPECT_EQ(dataFile("icon_2_org.png"), "captured 2") << s;
    }
    EXPECT_TRUE(std::filesystem::is_directory(data / "icon_1_org.png"));
}

// Deletion itself is the delete command's (commands_menu_test.cpp); here only
// the plan it starts from.
TEST_F(SlotFiles, RenumberingSkipsMissingFiles)
{
    writeSlot(4, "p", "n");
    std::filesystem::remove(data / "icon_4_p.zv");
    settings.programs = 9;
    allocateSlotTable();
    FileMoves moves;
    // Planning from the last slot, 9, gives no moves. From slot 4 it lists moves only for the
    // files that exist there.
    ASSERT_TRUE(planRenumbering(9, moves));
    EXPECT_TRUE(moves.empty());
    ASSERT_TRUE(planRenumbering(4, moves));
    std::vector<std::string> planned;
    for (const FileMove& move : moves)
        planned.push_back(move.from.substr(dataFolderPath().size()) + " " + move.to.substr(dataFolderPath().size()));
    EXPECT_EQ(planned, (std::vector<std::string>{"icon_4.png ~vqgone.png", "icon_4_org.png ~vqgone_org.png"}));
}

// A slot without a face of its own (no face file, a broken one, or empty)
// releases nothing: not the layers, not another slot's face.
TEST_F(SlotFiles, ReleasingAFaceFreesOnlyThatSlotsOwnPicture)
{
    fixture::writeBytes(data / "icon_0_p.zv", descriptorBytes("C:\\a.exe", "a.exe", 0));
    fixture::writeBytes(data / "icon_1_p.zv", descriptorBytes("C:\\b.exe", "b.exe", 0));
    fixture::writeBytes(data / "icon_1.png", "broken");
    writeSlot(3, "C:\\d.exe", "d.exe");
    load(3);
    // Three kinds of faceless slot: no face file, a broken face file, and no descriptor at all.
    ASSERT_EQ(slotTable[0].face, NO_PICTURE);
    ASSERT_EQ(slotTable[1].face, NO_PICTURE);
    ASSERT_EQ(slotTable[2].face, EMPTY_MARKER);
    const int face3 = slotTable[3].face;
    ASSERT_NE(pictureOf(face3), nullptr);
    // The layers are filled first, so a release that wrongly freed one would show as a null
    // picture.
    for (const int layer : {BASE_LAYER, GLOSS_LAYER, EMPTY_LAYER})
        putPicture(layer, makePicture(1, 1, true));
    for (const int n : {0, 1, 2, 3}) {
        releaseFace(n);
        for (const int layer : {BASE_LAYER, GLOSS_LAYER, EMPTY_LAYER})
            EXPECT_NE(pictureOf(layer), nullptr) << "layer " << layer << " after slot " << n;
        // Slot 3's face must survive releases of slots 0 to 2 and be gone only after slot 3's own
        // release.
        EXPECT_EQ(pictureOf(face3) != nullptr, n != 3) << "slot 3's face after slot " << n;
    }
}

TEST(SlotTableSize, ResizeAndClear)
{
    settings = Settings{};
    // Default programs 5 gives 6 records. Freshly allocated records have NO_PICTURE and an empty
    // name, unlike cleared slots.
    allocateSlotTable();
    ASSERT_EQ(slotTable.size(), 6u);
    for (const SlotRecord& r : slotTable) {
        EXPECT_EQ(r.face, NO_PICTURE);
        EXPECT_EQ(r.name, "");
    }
    slotTable[2].name = "kept";
    // Growing keeps existing records and fills new ones like a fresh allocation.
    EXPECT_TRUE(resizeSlotTable(8));
    EXPECT_EQ(slotTable.size(), 8u);
    EXPECT_EQ(slotTable[2].name, "kept");
    EXPECT_EQ(slotTable[7].face, NO_PICTURE);
    EXPECT_EQ(slotTable[7].name, "");
    slotTable[7] = SlotRecord{"x", "C:\\x", 77, 1};
    // clearSlot puts the record into the same empty state that loading gives unassigned slots.
    clearSlot(7);
    EXPECT_EQ(slotTable[7].face, EMPTY_MARKER);
    EXPECT_EQ(slotTable[7].name, "leer");
    EXPECT_EQ(slotTable[7].path, "");
    EXPECT_EQ(slotTable[7].isFolder, 0);
    EXPECT_TRUE(resizeSlotTable(8));
    // Shrinking to 3 keeps records 0 to 2 untouched.
    EXPECT_TRUE(resizeSlotTable(3));
    EXPECT_EQ(slotTable.size(), 3u);
    EXPECT_EQ(slotTable[2].name, "kept");
    // Clears the global table so that later tests do not inherit it.
    slotTable.clear();
}

TEST(SlotTableSize, HugeCountsAreCapped)
{
    settings = Settings{};
    settings.programs = std::numeric_limits<std::int32_t>::max();
    allocateSlotTable();
    // An oversized count is lowered to MAX_PROGRAMS, and the table gets one more record than that.
    EXPECT_EQ(settings.programs, MAX_PROGRAMS);
    EXPECT_EQ(slotTable.size(), static_cast<std::size_t>(MAX_PROGRAMS) + 1);

    // Sizes above MAX_PROGRAMS + 1 are refused, including the largest size_t, and the table keeps
    // its size.
    EXPECT_FALSE(resizeSlotTable(static_cast<std::size_t>(MAX_PROGRAMS) + 2));
    EXPECT_EQ(slotTable.size(), static_cast<std::size_t>(MAX_PROGRAMS) + 1);
    EXPECT_FALSE(resizeSlotTable(std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(slotTable.size(), static_cast<std::size_t>(MAX_PROGRAMS) + 1);

    settings.programs = MAX_PROGRAMS;
    allocateSlotTable();
    EXPECT_EQ(settings.programs, MAX_PROGRAMS);
    settings.programs = 0;
    allocateSlotTable();
    // A count of 0 still gives one record, slot 0.
    EXPECT_EQ(slotTable.size(), 1u);
    slotTable.clear();
    settings = Settings{};
}

} // namespace
