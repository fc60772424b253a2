#include "profile_fixture.h"

#include "commands/bind_slot.h"
#include "store/paths.h"
#include "store/picture_handles.h"

using namespace fixture;

class AssignSlotTest : public SkinTest {};

// What a path gives: the text after its last separator up to a quote, the
// slot's name (a folder's own name, a drive's letter), whether it is a folder;
// a path without a name binds nothing.
TEST_F(AssignSlotTest, NameAndFolderFlagComeFromThePath)
{
    struct Case {
        const char* path;
        const char* part;
        const char* name; // nullptr: declined
        std::uint8_t isFolder;
    } cases[] = {
        {"C:\\Tools\\Editor\\edit.exe", "edit.exe", "edit.exe", 0},
        {"C:/tools/run.exe", "run.exe", "run.exe", 0},
        {"C:\\Data/mixed\\last.txt", "last.txt", "last.txt", 0},
        {"C:\\Data\\Pictures\\", "", "Pictures", 1},
        {"C:/Games/Saves/", "", "Saves", 1},
        {"D:\\", "", "D:", 1},
        {"notepad.exe", "notepad.exe", "notepad.exe", 0},
        {"\"C:\\Program Files\\x.exe\"", "x.exe", "x.exe", 0},
        {"\"C:\\a b\\x.exe\" -arg", "x.exe", "x.exe", 0},
        {"\"plain\"", "plain", "plain", 0},
        {"C:\\odd\"name", "odd", "odd", 0},
        {"\"", "", nullptr, 0},
        {"", "", nullptr, 0},
        {"\\", "", nullptr, 0},
        {"/", "", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(filePart(c.path), c.part);
        clearSlot(1);
        startCaseAfresh();
        scriptedUi.shellIcons[c.path] = testIcon(32, 32);
        if (!c.name) {
            EXPECT_FALSE(assignSlot(c.path, 1));
            EXPECT_EQ(slotTable[1].face, EMPTY_MARKER);
            EXPECT_EQ(slotTable[1].name, "leer");
            EXPECT_TRUE(dataFiles().empty()) << "nothing written";
            EXPECT_TRUE(scriptedCalls("shellIconPicture").empty()) << "the shell is not asked";
            continue;
        }
        ASSERT_TRUE(assignSlot(c.path, 1));
        EXPECT_EQ(slotTable[1].name, c.name);
        EXPECT_EQ(slotTable[1].isFolder, c.isFolder);
        EXPECT_EQ(slotTable[1].path, c.path);
    }
}

TEST_F(AssignSlotTest, WritesCapturedIconFaceAndDescriptorInThatOrder)
{
    const std::string path = "C:\\Tools\\Editor\\edit.exe";
    scriptedUi.shellIcons[path] = testIcon(32, 32);
    recordEffects();
    ASSERT_TRUE(assignSlot(path, 2));

    // Written whole under temporary names first, then brought in with the descriptor last.
    EXPECT_EQ(fileEffects(),
              (std::vector<std::string>{"write ~vqnew_org.png", "write ~vqnew.png", "write ~vqnew_p.zv",
                                        "write ~vqchange.zv", "rename ~vqnew.png icon_2.png",
                                        "rename ~vqnew_org.png icon_2_org.png", "rename ~vqnew_p.zv icon_2_p.zv",
                                        "write ~vqchange.zv", "delete ~vqchange.zv"}));

    const std::string captured = *readBytes(file("icon_2_org.png"));
    const std::string face = *readBytes(file("icon_2.png"));
    EXPECT_EQ(pngColourType(captured), 2);
    EXPECT_EQ(pngColourType(face), 6);
    EXPECT_EQ(*readBytes(file("icon_2_p.zv")), path + "\r\nedit.exe\r\n" + std::string(1, '\0'));

    const Picture* kept = pictureOf(slotTable[2].face);
    ASSERT_NE(kept, nullptr);
    EXPECT_GT(slotTable[2].face, EMPTY_LAYER);
    const std::optional<Picture> fromFile = decodePng(face);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->pixels, kept->pixels);
    EXPECT_EQ(decodePng(captured)->pixels, testIcon(32, 32).pixels);
}

TEST_F(AssignSlotTest, FolderDescriptorEndsWithTheFolderByte)
{
    bind(0, "C:\\Data\\Pictures\\");
    EXPECT_EQ(*readBytes(file("icon_0_p.zv")), "C:\\Data\\Pictures\\\r\nPictures\r\n\x01");
}

TEST_F(AssignSlotTest, WithoutAnIconOrABaseLayerNothingChanges)
{
    const std::string path = "C:\\Tools\\edit.exe";
    EXPECT_FALSE(assignSlot(path, 0)); // the shell has no icon for it
    EXPECT_EQ(slotTable[0].face, EMPTY_MARKER);
    EXPECT_EQ(slotTable[0].name, "leer");
    EXPECT_TRUE(dataFiles().empty());

    scriptedUi.shellIcons[path] = testIcon(32, 32);
    putPicture(BASE_LAYER, std::nullopt);
    EXPECT_FALSE(assignSlot(path, 0));
    EXPECT_EQ(slotTable[0].face, EMPTY_MARKER);
    EXPECT_EQ(slotTable[0].path, "");
    EXPECT_TRUE(dataFiles().empty());
}

TEST_F(AssignSlotTest, CreatesAMissingDataFolder)
{
    std::filesystem::remove_all(data);
    bind(0, "C:\\Tools\\edit.exe");
    EXPECT_EQ(dataFiles(), (std::vector<std::string>{"icon_0.png", "icon_0_org.png", "icon_0_p.zv"}));
}

