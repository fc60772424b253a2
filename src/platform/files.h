// File operations with Win32 semantics, implemented for Win32 and for POSIX.
// Paths use backslashes; the POSIX side maps them to slashes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Files longer than this read as unreadable: no file the program keeps comes
// near it, and a larger one is damage or malice.
constexpr std::size_t MAX_READ_SIZE = 16 * 1024 * 1024;
// A listing stops after this many names.
constexpr std::size_t MAX_LISTED_NAMES = 65536;

// Whole file for reading (shared for reading); nullopt when it cannot be
// opened or read, is longer than MAX_READ_SIZE or memory runs out.
std::optional<std::string> readWholeFile(const std::string& path);
// Replaces the file in one step: the bytes go to a temporary file in the same
// folder, are flushed, and the temporary then takes the file's name. A write
// that fails at any step, the replacing step refused by a file that another
// program holds included, leaves the old file as it was and no temporary behind.
bool writeWholeFile(const std::string& path, const std::string& bytes);
bool deleteFile(const std::string& path);
// Never replaces an existing target.
bool renameFile(const std::string& from, const std::string& to);
// Creates one folder; fails when it exists or its parent is missing.
bool createDirectory(const std::string& path);

enum class ListResult { Listed, NothingFound, Failed };
// FindFirstFileA/FindNextFileA over a pattern "folder\*.*": Listed with every
// name (".", ".." included where the system reports them) up to
// MAX_LISTED_NAMES, NothingFound when the search fails with
// ERROR_FILE_NOT_FOUND, Failed otherwise and when memory runs out.
ListResult listFolder(const std::string& pattern, std::vector<std::string>* names);

struct FoundEntry {
    bool found = false;
    bool isDirectory = false;
};
// FindFirstFileA on one exact name.
FoundEntry findEntry(const std::string& path);

// Temporary files begin with this; no slot file or skin name ever does, and it
// holds neither "skin" nor "icon_", so a temporary left by a crash is never
// taken for one of them.
constexpr const char* TEMPORARY_PREFIX = "~vq";

// The single steps of the write side, for tests that make one of them fail.
enum class FileStep { CreateTemporary, WriteTemporary, FlushTemporary, Replace, Delete, Rename };
// Asked before every step with the path it works on (the target for the steps
// of a write); when it answers true the step fails as if the system refused it.
inline std::function<bool(FileStep, const std::string&)> failFileStep;
// Files that another program holds open without sharing, as a picture viewer
// or a virus scanner may: the POSIX layer refuses to read, replace, rename or
// delete them however their path is spelled, as Windows refuses a file held
// so. Only tests fill it; the Win32 layer meets real handles instead.
struct HeldFile {
    std::string path;
    // Let go after this many refused reads, as a scanner lets go once it has
    // looked at the file; 0 holds it until the test lets go.
    int readsRefused = 0;
};
inline std::vector<HeldFile> heldFiles;
