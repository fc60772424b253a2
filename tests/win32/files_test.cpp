// The Win32 file layer against the shared file-semantics cases.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<HANDLE> heldHandles;

std::string makeScratchFolder()
{
    static int serial = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "velquor-files-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(++serial) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void removeScratchFolder(const std::string& folder) { std::filesystem::remove_all(folder); }

// Held as another program may hold it: opened without sharing.
bool holdFile(const std::string& path)
{
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    heldHandles.push_back(file);
    return true;
}

void releaseHeldFiles()
{
    for (HANDLE file : heldHandles)
        CloseHandle(file);
    heldHandles.clear();
}

} // namespace

#include "../files_semantics_cases.h"

// A reader that shares reading and writing but not deleting, as a virus
// scanner may open a file: the replacing step is refused all the same.
TEST_F(FileSemantics, AReaderThatDoesNotShareDeletingKeepsTheFileFromReplacement)
{
    put("locked.zv", "old content");
    HANDLE reader = CreateFileA((root + "locked.zv").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(writeWholeFile(root + "locked.zv", "new"));
    EXPECT_EQ(contentOf("locked.zv"), "old content");
    EXPECT_TRUE(temporariesIn(root).empty());
    CloseHandle(reader);
    EXPECT_TRUE(writeWholeFile(root + "locked.zv", "new"));
    EXPECT_EQ(contentOf("locked.zv"), "new");
}
