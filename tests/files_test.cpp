// The POSIX file layer against the shared file-semantics cases.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/files.h"

namespace {

std::string makeScratchFolder()
{
    char folder[] = "/tmp/velquor-files-XXXXXX";
    if (!mkdtemp(folder))
        return "/nonexistent\\";
    return std::string(folder) + "\\";
}

void removeScratchFolder(const std::string& folder)
{
    std::filesystem::remove_all(folder.substr(0, folder.size() - 1));
}

bool holdFile(const std::string& path)
{
    heldFiles.push_back({path});
    return true;
}

void releaseHeldFiles() { heldFiles.clear(); }

} // namespace

#include "files_semantics_cases.h"

namespace {

// A hold that ends by itself, as a virus scanner lets go once it has read the
// file: only refused reads count, by any spelling of the path, and the other
// holds stay.
TEST_F(FileSemantics, AFileHeldForSomeReadsIsFreeAfterThem)
{
    put("data.ini", "settings");
    put("icon_1.png", "face");
    heldFiles.push_back({root + "icon_1.png"});
    heldFiles.push_back({root + "data.ini", 3});
    EXPECT_FALSE(writeWholeFile(root + "data.ini", "new"));
    EXPECT_FALSE(renameFile(root + "data.ini", root + "other.ini"));
    EXPECT_FALSE(deleteFile(root + "data.ini"));
    for (const std::string& path : {root + "data.ini", root + "\\data.ini", root + "data.ini"})
        EXPECT_FALSE(readWholeFile(path).has_value()) << path;
    EXPECT_EQ(contentOf("data.ini"), "settings");
    EXPECT_TRUE(writeWholeFile(root + "data.ini", "new"));
    EXPECT_FALSE(readWholeFile(root + "icon_1.png").has_value());
    EXPECT_FALSE(deleteFile(root + "icon_1.png"));
}

} // namespace
