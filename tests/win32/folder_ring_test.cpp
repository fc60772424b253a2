// What a folder ring asks of the system: a folder's entries with their
// attributes, Explorer's order of names, which folders may be listed at all,
// and the monitor under a point.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace {

class Win32FolderRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "velquor-ring-" + std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void makeFile(const std::string& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
    {
        HANDLE file = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        CloseHandle(file);
    }
    std::string folder;
};

TEST_F(Win32FolderRing, EntriesComeWithTheirKindAndHiddenOrSystemAttribute)
{
    makeFile("Teil 10.txt");
    makeFile("versteckt.txt", FILE_ATTRIBUTE_HIDDEN);
    makeFile("system.dat", FILE_ATTRIBUTE_SYSTEM);
    ASSERT_TRUE(CreateDirectoryA((folder + "Unterordner").c_str(), nullptr));
    // A name whose letter the code page lacks comes by its short name or not at all.
    const std::wstring wide = std::filesystem::path(folder).wstring() + L"\x0141\x00f3d\x017a.txt";
    HANDLE polish = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(polish, INVALID_HANDLE_VALUE);
    CloseHandle(polish);

    const std::optional<std::vector<FolderEntry>> entries = listFolderEntries(folder, 100);
    ASSERT_TRUE(entries);
    auto find = [&](const std::string& name) {
        return std::find_if(entries->begin(), entries->end(), [&](const FolderEntry& e) { return e.name == name; });
    };
    EXPECT_EQ(find("."), entries->end());
    EXPECT_EQ(find(".."), entries->end());
    ASSERT_NE(find("Teil 10.txt"), entries->end());
    EXPECT_FALSE(find("Teil 10.txt")->isFolder);
    EXPECT_FALSE(find("Teil 10.txt")->hidden);
    ASSERT_NE(find("Unterordner"), entries->end());
    EXPECT_TRUE(find("Unterordner")->isFolder);
    ASSERT_NE(find("versteckt.txt"), entries->end());
    EXPECT_TRUE(find("versteckt.txt")->hidden);
    ASSERT_NE(find("system.dat"), entries->end());
    EXPECT_TRUE(find("system.dat")->hidden);
    for (const FolderEntry& e : *entries)
        EXPECT_EQ(e.name.find('?'), std::string::npos) << "never a best-fit look-alike: " << e.name;
    EXPECT_LE(entries->size(), 5u);

    EXPECT_EQ(listFolderEntries(folder, 2)->size(), 2u) << "the limit holds";
    EXPECT_FALSE(listFolderEntries(folder + "fehlt\\", 100)) << "a folder that is gone";
}

TEST(Win32FolderRingOrder, NumbersByValueLettersWithoutCaseUmlautsBesideTheirLetter)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"Teil 2", "Teil 10"}, {"teil 3", "Teil 10"}, {"a", "B"}, {"\xC4pfel", "Birne"}, {"Apfel", "Birne"},
        {"\xFC" "ber", "Zebra"}, {"Datei 9.txt", "Datei 10.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_LT(compareNamesLogically(c.before, c.after), 0) << c.before << " < " << c.after;
        EXPECT_GT(compareNamesLogically(c.after, c.before), 0) << c.after << " > " << c.before;
    }
    EXPECT_EQ(compareNamesLogically("Spiel", "SPIEL"), 0);
}

TEST(Win32FolderRingReach, ServersAndMissingDrivesAreNotListed)
{
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_TRUE(folderReadyForListing(std::string(windows).substr(0, 3)));
    EXPECT_TRUE(folderReadyForListing(std::string(windows) + "\\"));
    EXPECT_FALSE(folderReadyForListing("\\\\server\\share\\"));
    EXPECT_FALSE(folderReadyForListing("relative\\"));
    // A drive letter that names no drive.
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Z'; letter >= 'D'; --letter) {
        if (!(drives & (1u << (letter - 'A')))) {
            EXPECT_FALSE(folderReadyForListing(std::string(1, letter) + ":\\Spiele\\")) << letter;
            break;
        }
    }
}

TEST(Win32FolderRingReach, TheMonitorUnderAPointIsTheSystemsFullMonitor)
{
    const ScreenRect primary = monitorAt({10, 10});
    EXPECT_EQ(primary.left, 0);
    EXPECT_EQ(primary.top, 0);
    EXPECT_EQ(primary.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(primary.height, GetSystemMetrics(SM_CYSCREEN));
    // A point beside every monitor gets the nearest one.
    const ScreenRect nearest = monitorAt({-100000, -100000});
    EXPECT_GT(nearest.width, 0);
    EXPECT_GT(nearest.height, 0);
}

} // namespace
