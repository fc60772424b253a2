/*
 * Tests how data-folder paths are composed from the scripted profile folder, how folders are
 * checked and created, and what preparing the data folder writes, shows and loads. The path tests
 * only reset the scripted UI. The ProfileTest cases use the fixture's dir, whose string is the
 * base of every path, and data, its velquor_ZV folder, together with helpers such as
 * makeDataFolder, scriptedCalls and the onCall hook. Preparation is checked for the six skin files
 * it writes with skin2 first, for its single message when the folder cannot be made, and for
 * leaving the layers unloaded until loadBuiltinSkinLayers runs.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/scripted_ui.h"
#include "skin/skin_layers.h"
#include "store/builtin_skins.h"
#include "store/data_folder.h"
#include "store/paths.h"
#include "store/picture_files.h"
#include "store/picture_handles.h"
#include "profile_fixture.h"

namespace {

using fixture::ProfileTest;

// Expected text of the message that prepareDataFolder shows when the data folder cannot be made;
// FileInTheWayFailsWithTheMessage compares it byte for byte, including the \xFC byte.
const char* const ERROR_TEXT =
    "Das Programm hat keine Rechte Informationen auf dem Computer zu speichern. Dies ist aber notwendig f\xFCr den "
    "Betrieb!";

// homeDirectory adds a backslash only when the profile folder lacks one, and dataFolderPath adds
// another in both cases shown. So "C:\Users\Ann" gives "C:\Users\Ann\\velquor_ZV\", and every file
// path keeps that doubled separator.
TEST(Paths, ComposedWithADoubledBackslash)
{
    resetScriptedUi();
    scriptedUi.profileFolder = "C:\\Users\\Ann";
    EXPECT_EQ(homeDirectory(), "C:\\Users\\Ann\\");
    EXPECT_EQ(dataFolderPath(), "C:\\Users\\Ann\\\\velquor_ZV\\");
    EXPECT_EQ(settingsFilePath(), "C:\\Users\\Ann\\\\velquor_ZV\\data.ini");
    EXPECT_EQ(skinsFolderPath(), "C:\\Users\\Ann\\\\velquor_ZV\\Skins\\");
    EXPECT_EQ(layerFilePath("my skin", 2), "C:\\Users\\Ann\\\\velquor_ZV\\Skins\\my skin_l2");
    EXPECT_EQ(faceFilePath(0), "C:\\Users\\Ann\\\\velquor_ZV\\icon_0.png");
    EXPECT_EQ(capturedIconFilePath(12), "C:\\Users\\Ann\\\\velquor_ZV\\icon_12_org.png");
    EXPECT_EQ(descriptorFilePath(305), "C:\\Users\\Ann\\\\velquor_ZV\\icon_305_p.zv");

    // A profile folder that already ends in a backslash gets no second one from homeDirectory, so
    // Bob's paths have the same shape as Ann's.
    scriptedUi.profileFolder = "C:\\Users\\Bob\\";
    EXPECT_EQ(homeDirectory(), "C:\\Users\\Bob\\");
    EXPECT_EQ(dataFolderPath(), "C:\\Users\\Bob\\\\velquor_ZV\\");
}

TEST(Paths, EmptyHomeRootsEveryPathAtTheDrive)
{
    resetScriptedUi();
    // After a reset no profile folder is set, so homeDirectory is empty and each path begins with
    // the backslash that dataFolderPath puts before velquor_ZV.
    EXPECT_EQ(homeDirectory(), "");
    EXPECT_EQ(dataFolderPath(), "\\velquor_ZV\\");
    EXPECT_EQ(settingsFilePath(), "\\velquor_ZV\\data.ini");
    EXPECT_EQ(layerFilePath("skin1", 3), "\\velquor_ZV\\Skins\\skin1_l3");
    EXPECT_EQ(descriptorFilePath(1), "\\velquor_ZV\\icon_1_p.zv");
}

using DataFolder = ProfileTest;

TEST_F(DataFolder, ExistenceTest)
{
    const std::string base = dir.string();
    // The fixture starts without the data folder, so the check fails until makeDataFolder runs.
    EXPECT_FALSE(folderExists(base + "\\velquor_ZV"));
    makeDataFolder();
    EXPECT_TRUE(folderExists(base + "\\velquor_ZV"));   // empty folder
    EXPECT_TRUE(folderExists(base + "\\velquor_ZV\\")); // no second backslash added
    fixture::writeBytes(data / "data.ini", "x");
    // dataFolderPath(), doubled backslash included, still names the same folder once a file is
    // inside it.
    EXPECT_TRUE(folderExists(dataFolderPath()));
    EXPECT_FALSE(folderExists(base + "\\velquor_ZV\\data.ini")); // a file is no folder
    // In the check below, a base of n characters is padded with 260 - n backslashes to exactly
    // 260, so "tail" falls past the cut and only the existing folder plus separators is tested.
    EXPECT_FALSE(folderExists(base + "\\missing\\deeper"));
    // Only the first 260 characters count.
    EXPECT_TRUE(folderExists(base + std::string(260 - base.size(), '\\') + "tail"));
}

TEST_F(DataFolder, CreationStripsTrailingSeparatorsAndSpacesButMakesOneLevelOnly)
{
    const std::string base = dir.string();
    // "one \/ " loses the trailing space, slash, backslash and space in turn, so the folder made
    // is dir/one.
    EXPECT_TRUE(createFolder(base + "\\one \\/ "));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "one"));
    EXPECT_FALSE(createFolder(base + "\\one"));              // exists already
    EXPECT_FALSE(createFolder(base + "\\two\\three"));        // parent missing
    EXPECT_FALSE(std::filesystem::exists(dir / "two"));
    // Truncated to 260 characters before the trailing spaces go.
    const std::string name = base + "\\" + std::string(259 - base.size(), 'a');
    // name is base, one backslash and 259 - n letters, 260 characters in all; the added "bcd" lies
    // past the cut, so the folder made has the letters only.
    ASSERT_EQ(name.size(), 260u);
    EXPECT_TRUE(createFolder(name + "bcd"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / std::string(259 - base.size(), 'a')));
}

TEST_F(DataFolder, FirstRunWritesTheSixSkinFilesAndLeavesTheLayersToStartup)
{
    std::filesystem::create_directories(dir);
    prepareDataFolder();
    ASSERT_TRUE(std::filesystem::is_directory(data / "Skins"));
    EXPECT_TRUE(scriptedCalls("messageBox").empty());

    // order gives the file names in write order; skinIndex[i] and i % 3 + 1 select the embedded
    // layer each file must match, so i = 4 checks skin1_l2 against builtinSkinPng(1, 2).
    const char* order[] = {"skin2_l1", "skin2_l2", "skin2_l3", "skin1_l1", "skin1_l2", "skin1_l3"};
    int skinIndex[] = {2, 2, 2, 1, 1, 1};
    for (int i = 0; i < 6; ++i) {
        const auto bytes = fixture::readBytes(data / "Skins" / order[i]);
        ASSERT_TRUE(bytes) << order[i];
        // A PNG file of 64 x 64 pixels that reads back as the embedded layer.
        EXPECT_EQ(bytes->substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8)) << order[i];
        // Written and embedded layers are compared as decoded pixels, not bytes, so the file does
        // not have to repeat the embedded encoding.
        const auto written = decodePng(*bytes);
        const auto embedded = decodePng(std::string(builtinSkinPng(skinIndex[i], i % 3 + 1)));
        ASSERT_TRUE(written && embedded) << order[i];
        EXPECT_EQ(written->width, 64) << order[i];
        EXPECT_EQ(written->height, 64) << order[i];
        EXPECT_EQ(written->pixels, embedded->pixels) << order[i];
    }
    // Only the skins folder; no settings or slot files yet.
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(data))
        entries.push_back(e.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"Skins"});

    // The layers are startup's to load: the installation leaves them alone.
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_EQ(pictureOf(layer), nullptr) << "layer " << layer;
    // The startup loader fills layers 0 to 2 from skin1 only, layer i from builtinSkinPng(1, i +
    // 1).
    loadBuiltinSkinLayers();
    for (int layer = 0; layer < 3; ++layer) {
        const Picture* p = pictureOf(layer);
        ASSERT_NE(p, nullptr);
        const auto expected = decodePng(std::string(builtinSkinPng(1, layer + 1)));
        EXPECT_EQ(p->pixels, expected->pixels) << "layer " << layer;
    }
}

TEST_F(DataFolder, FirstRunSavesSkin2ThenSkin1)
{
    std::filesystem::create_directories(dir);
    // Every composed path asks for the profile folder: watch the skins
    // folder from the first question after it exists.
    scriptedUi.onCall = [&](const std::string&) {
        // onCall runs on every scripted-UI question; the fd check keeps the watch from starting
        // twice, and it starts at the first question after Skins exists, before any skin file is
        // written.
        if (watch.fd < 0 && std::filesystem::is_directory(data / "Skins"))
            watch.start(data / "Skins");
    };
    prepareDataFolder();
    // A non-negative fd shows that the watch was running before the six writes it reports.
    ASSERT_GE(watch.fd, 0);
    EXPECT_EQ(watch.events(), (std::vector<std::string>{"write skin2_l1", "write skin2_l2", "write skin2_l3",
                                                        "write skin1_l1", "write skin1_l2", "write skin1_l3"}));
}

TEST_F(DataFolder, FileInTheWayFailsWithTheMessage)
{
    fixture::writeBytes(dir / "velquor_ZV", "in the way");
    EXPECT_FALSE(prepareDataFolder());
    // The one message is logged as Error, the text and ok, separated by bars.
    EXPECT_EQ(scriptedCalls("messageBox"), std::vector<std::string>{std::string("messageBox Error|") + ERROR_TEXT + "|ok"});
    // Nothing else was written; ending the program is the caller's.
    EXPECT_EQ(fixture::readBytes(dir / "velquor_ZV"), "in the way");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "velquor_ZV"));
    EXPECT_TRUE(scriptedCalls("endProcess").empty());
}

TEST_F(DataFolder, MissingProfileFolderFails)
{
    scriptedUi.profileFolder = dir.string() + "\\gone\\";
    // A profile folder that does not exist also makes preparation fail, with exactly one message.
    EXPECT_FALSE(prepareDataFolder());
    EXPECT_EQ(scriptedCalls("messageBox").size(), 1u);
}

TEST_F(DataFolder, ExistingEmptyDataFolderCountsAsPresent)
{
    makeDataFolder();
    // An existing data folder, even an empty one, counts as installed: nothing is written and no
    // layer is loaded.
    EXPECT_TRUE(prepareDataFolder());
    EXPECT_TRUE(std::filesystem::is_empty(data));
    EXPECT_EQ(pictureOf(BASE_LAYER), nullptr);
    EXPECT_TRUE(scriptedCalls("messageBox").empty());
}

TEST_F(DataFolder, DeletedSkinsFolderIsNotRestored)
{
    std::filesystem::create_directories(dir);
    prepareDataFolder();
    std::filesystem::remove_all(data / "Skins");
    // Releasing the pictures first means that the EMPTY_LAYER check sees only what the second
    // prepareDataFolder loads; that call neither restores Skins nor loads a layer.
    releaseAllPictures();
    prepareDataFolder();
    EXPECT_FALSE(std::filesystem::exists(data / "Skins"));
    EXPECT_EQ(pictureOf(EMPTY_LAYER), nullptr);
}

TEST_F(DataFolder, SkinsFolderThatCannotBeMadeIsIgnored)
{
    std::filesystem::create_directories(dir);
    // A file named Skins appears right after the data folder was made.
    scriptedUi.onCall = [&](const std::string&) {
        // The hook writes a regular file named Skins as soon as the data folder appears, so making
        // the skins folder fails; preparation shows no message, loads no layer, and the file
        // stays.
        if (std::filesystem::is_directory(data) && !std::filesystem::exists(data / "Skins"))
            fixture::writeBytes(data / "Skins", "");
    };
    prepareDataFolder();
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "Skins"));
    EXPECT_TRUE(scriptedCalls("messageBox").empty());
    EXPECT_EQ(pictureOf(EMPTY_LAYER), nullptr);
}

TEST_F(DataFolder, EnsureCreatesOnlyTheDataFolder)
{
    // ensureDataFolder makes only the data folder, does nothing when it already exists, and gives
    // no message when the profile folder is gone.
    ensureDataFolder();
    EXPECT_TRUE(std::filesystem::is_directory(data));
    EXPECT_TRUE(std::filesystem::is_empty(data));
    ensureDataFolder(); // present: nothing happens
    EXPECT_TRUE(scriptedCalls("messageBox").empty());
    scriptedUi.profileFolder = dir.string() + "\\gone\\";
    ensureDataFolder(); // cannot be made: silently nothing
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

} // namespace
