// File operations with the Win32 behaviour the program relies on, for the
// native tests: backslashes become slashes, folders are neither read nor
// written as files, renames never replace, a folder is created only once and
// a held file (heldFiles) refuses all but being listed until it is let go.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/files.h"

namespace {

std::string nativePath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool failing(FileStep step, const std::string& path) { return failFileStep && failFileStep(step, path); }

// The hold on the file the native path names, if any: the same file, not the
// same spelling, as doubled separators name it too.
std::vector<HeldFile>::iterator holdOn(const std::string& native)
{
    struct stat target;
    if (heldFiles.empty() || stat(native.c_str(), &target) != 0)
        return heldFiles.end();
    for (auto hold = heldFiles.begin(); hold != heldFiles.end(); ++hold) {
        struct stat info;
        if (stat(nativePath(hold->path).c_str(), &info) == 0 && info.st_dev == target.st_dev &&
            info.st_ino == target.st_ino)
            return hold;
    }
    return heldFiles.end();
}

bool held(const std::string& native) { return holdOn(native) != heldFiles.end(); }

} // namespace

std::optional<std::string> readWholeFile(const std::string& path)
{
    int fd = -1;
    try {
        const std::string native = nativePath(path);
        if (const auto hold = holdOn(native); hold != heldFiles.end()) {
            if (hold->readsRefused > 0 && --hold->readsRefused == 0)
                heldFiles.erase(hold);
            return std::nullopt;
        }
        fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    try {
        bytes.emplace();
        char block[65536];
        for (;;) {
            const ssize_t n = read(fd, block, sizeof(block));
            if (n < 0 && errno == EINTR)
                continue;
            // A file that grows while it is read is held to the same bound.
            if (n < 0 || bytes->size() + static_cast<std::size_t>(n) > MAX_READ_SIZE) {
                bytes.reset();
                break;
            }
            if (n == 0)
                break;
            bytes->append(block, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        bytes.reset();
    }
    close(fd);
    return bytes;
}

bool writeWholeFile(const std::string& path, const std::string& bytes)
{
    static unsigned serial = 0;
    const std::string native = nativePath(path);
    const std::size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    const std::string temporary =
        folder + TEMPORARY_PREFIX + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".tmp";

    if (failing(FileStep::CreateTemporary, path))
        return false;
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = !failing(FileStep::WriteTemporary, path) && writeAll(fd, bytes);
    ok = ok && !failing(FileStep::FlushTemporary, path) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    struct stat info;
    const bool refused = held(native) || (stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    if (!failing(FileStep::Replace, path) && !refused && rename(temporary.c_str(), native.c_str()) == 0) {
        // The new name lasts only once the folder is on disk too.
        const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }
    unlink(temporary.c_str());
    return false;
}

bool deleteFile(const std::string& path)
{
    const std::string native = nativePath(path);
    return !failing(FileStep::Delete, path) && !held(native) && unlink(native.c_str()) == 0;
}

bool renameFile(const std::string& from, const std::string& to)
{
    if (failing(FileStep::Rename, from))
        return false;
    const std::string source = nativePath(from);
    const std::string target = nativePath(to);
    if (held(source))
        return false;
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: link() refuses an existing target too.
    return link(source.c_str(), target.c_str()) == 0 && unlink(source.c_str()) == 0;
}

bool createDirectory(const std::string& path) { return mkdir(nativePath(path).c_str(), 0777) == 0; }

ListResult listFolder(const std::string& pattern, std::vector<std::string>* names)
{
    DIR* dir = nullptr;
    bool any = false;
    try {
        const std::string native = nativePath(pattern);
        const std::size_t slash = native.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
        const std::string mask = slash == std::string::npos ? native : native.substr(slash + 1);
        dir = opendir(folder.c_str());
        if (!dir)
            return ListResult::Failed;
        std::size_t count = 0;
        while (const dirent* entry = readdir(dir)) {
            // "*.*" matches every name on Windows, those without a dot included.
            if (mask != "*.*" && fnmatch(mask.c_str(), entry->d_name, 0) != 0)
                continue;
            any = true;
            if (++count > MAX_LISTED_NAMES)
                break;
            if (names)
                names->push_back(entry->d_name);
        }
    } catch (const std::bad_alloc&) {
        if (dir)
            closedir(dir);
        return ListResult::Failed;
    }
    closedir(dir);
    return any ? ListResult::Listed : ListResult::NothingFound;
}

FoundEntry findEntry(const std::string& path)
{
    struct stat info;
    if (stat(nativePath(path).c_str(), &info) != 0)
        return {};
    return {true, S_ISDIR(info.st_mode)};
}
