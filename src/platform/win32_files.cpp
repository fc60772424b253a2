// File operations on Win32, single-byte (A) calls throughout.
#include <windows.h>

#include <new>

#include "platform/files.h"

std::optional<std::string> readWholeFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> bytes;
    try {
        bytes.emplace();
        char block[65536];
        DWORD got = 0;
        for (;;) {
            // A file that grows while it is read is held to the same bound.
            if (!ReadFile(file, block, sizeof(block), &got, nullptr) || bytes->size() + got > MAX_READ_SIZE) {
                bytes.reset();
                break;
            }
            if (got == 0)
                break;
            bytes->append(block, got);
        }
    } catch (const std::bad_alloc&) {
        bytes.reset();
    }
    CloseHandle(file);
    return bytes;
}

namespace {

bool failing(FileStep step, const std::string& path) { return failFileStep && failFileStep(step, path); }

} // namespace

bool writeWholeFile(const std::string& path, const std::string& bytes)
{
    static unsigned serial = 0;
    const std::size_t separator = path.find_last_of("\\/");
    const std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string temporary = folder + TEMPORARY_PREFIX + std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(++serial) + ".tmp";

    if (failing(FileStep::CreateTemporary, path))
        return false;
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = !failing(FileStep::WriteTemporary, path) &&
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    ok = ok && !failing(FileStep::FlushTemporary, path) && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    if (!ok) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    if (!failing(FileStep::Replace, path) &&
        MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(temporary.c_str());
    return false;
}

bool deleteFile(const std::string& path) { return !failing(FileStep::Delete, path) && DeleteFileA(path.c_str()); }

bool renameFile(const std::string& from, const std::string& to)
{
    return !failing(FileStep::Rename, from) && MoveFileA(from.c_str(), to.c_str());
}

bool createDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != FALSE; }

ListResult listFolder(const std::string& pattern, std::vector<std::string>* names)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? ListResult::NothingFound : ListResult::Failed;
    std::size_t count = 0;
    try {
        do {
            if (names)
                names->push_back(entry.cFileName);
        } while (++count < MAX_LISTED_NAMES && FindNextFileA(search, &entry));
    } catch (const std::bad_alloc&) {
        FindClose(search);
        return ListResult::Failed;
    }
    FindClose(search);
    return ListResult::Listed;
}

FoundEntry findEntry(const std::string& path)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    FindClose(search);
    return {true, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}
