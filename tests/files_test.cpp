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
    heldFiles.push_back(path);
    return true;
}

void releaseHeldFiles() { heldFiles.clear(); }

} // namespace

#include "files_semantics_cases.h"
