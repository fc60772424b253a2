#include "store/slot_table.h"

#include <new>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "store/paths.h"
#include "store/picture_files.h"
#include "store/picture_handles.h"
#include "store/settings.h"

SlotTable slotTable;

namespace {

// A line ends at CR, LF, CR LF, a zero byte or the end; returns the text
// and moves pos past the line end.
std::string readLine(const std::string& bytes, std::size_t& pos)
{
    const std::size_t start = pos;
    const std::size_t end = bytes.find_first_of(std::string_view("\r\n\0", 3), pos);
    pos = end == std::string::npos ? bytes.size() : end;
    std::string line = bytes.substr(start, pos - start);
    if (pos < bytes.size()) {
        if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n')
            ++pos;
        ++pos;
    }
    return line;
}

} // namespace

std::optional<Descriptor> parseDescriptor(const std::string& bytes)
{
    try {
        Descriptor d;
        std::size_t pos = 0;
        d.path = readLine(bytes, pos);
        d.name = readLine(bytes, pos);
        d.isFolder = pos < bytes.size() ? static_cast<std::uint8_t>(bytes[pos]) : 0;
        return d;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::string descriptorBytes(const std::string& path, const std::string& name, std::uint8_t isFolder)
{
    return path + "\r\n" + name + "\r\n" + static_cast<char>(isFolder);
}

void allocateSlotTable()
{
    if (settings.programs > MAX_PROGRAMS)
        settings.programs = MAX_PROGRAMS;
    try {
        slotTable.assign(static_cast<std::size_t>(settings.programs) + 1, SlotRecord{});
    } catch (const std::bad_alloc&) {
        settings.programs = Settings{}.programs;
        slotTable.assign(static_cast<std::size_t>(settings.programs) + 1, SlotRecord{});
    }
}

// Running out of memory while a slot is read makes it read as missing: the
// slot starts empty and its files stay as they are.
static void loadSlot(SlotRecord& record, int n)
{
    std::optional<std::string> bytes = readWholeFile(descriptorFilePath(n));
    std::optional<Descriptor> d = bytes ? parseDescriptor(*bytes) : std::nullopt;
    if (!d) {
        record.face = EMPTY_MARKER;
        record.name = "leer";
        return;
    }
    record.path = std::move(d->path);
    record.name = std::move(d->name);
    record.isFolder = d->isFolder;
    std::optional<Picture> face = loadPicture(faceFilePath(n));
    record.face = face ? keepPicture(std::move(*face)) : NO_PICTURE;
}

void loadSlots()
{
    for (std::size_t i = 0; i < slotTable.size(); ++i) {
        SlotRecord& record = slotTable[i];
        try {
            loadSlot(record, static_cast<int>(i));
        } catch (const std::bad_alloc&) {
            record.path.clear();
            record.name = "leer"; // short enough to need no memory of its own
            record.face = EMPTY_MARKER;
            record.isFolder = 0;
        }
    }
}

void writeDescriptor(int n, const std::string& path, const std::string& name, std::uint8_t isFolder)
{
    writeWholeFile(descriptorFilePath(n), descriptorBytes(path, name, isFolder), true);
}

void releaseFace(int n)
{
    const int face = slotTable[n].face;
    if (face != EMPTY_MARKER && face != NO_PICTURE)
        releasePicture(face);
}

namespace {

// Where a deletion keeps the deleted slot's files until it is complete.
std::string setAsidePath(int kind)
{
    static const char* const names[] = {"gone_p.zv", "gone.png", "gone_org.png"};
    return dataFolderPath() + TEMPORARY_PREFIX + names[kind];
}

// Moves one file unless it is missing; a folder in its place cannot be moved
// as a slot file.
bool moveIfPresent(const std::string& from, const std::string& to, FileMoves& moves)
{
    const FoundEntry entry = findEntry(from);
    if (!entry.found)
        return true;
    if (entry.isDirectory || !renameFile(from, to))
        return false;
    moves.push_back({from, to});
    return true;
}

} // namespace

// What the next start sees when the process dies after any single rename
// (the settings still hold the old count until the caller saves them):
// - while the deleted slot's files are set aside: the descriptor goes first,
//   so slot s is already empty; its remaining pictures belong to no binding
//   and are replaced when slot s is bound again;
// - while slot p moves down: its descriptor goes last, so the binding is at p
//   with what has not moved yet, or at p - 1 with all of its files; pictures
//   already at p - 1 without a descriptor belong to no binding;
// - after the last rename: every binding at its new index, the top slot empty.
// The set-aside files are temporaries and are removed at the next start. No
// binding is ever shown with another slot's files.
bool renumberSlotFiles(int s, FileMoves& moves)
{
    moves.clear();
    for (int kind = 0; kind < 3; ++kind)
        deleteFile(setAsidePath(kind)); // left over from a removal that failed
    bool ok = moveIfPresent(descriptorFilePath(s), setAsidePath(0), moves) &&
              moveIfPresent(faceFilePath(s), setAsidePath(1), moves) &&
              moveIfPresent(capturedIconFilePath(s), setAsidePath(2), moves);
    for (int p = s + 1; ok && p < static_cast<int>(slotTable.size()); ++p)
        ok = moveIfPresent(faceFilePath(p), faceFilePath(p - 1), moves) &&
             moveIfPresent(capturedIconFilePath(p), capturedIconFilePath(p - 1), moves) &&
             moveIfPresent(descriptorFilePath(p), descriptorFilePath(p - 1), moves);
    if (!ok)
        undoFileMoves(moves);
    return ok;
}

// Every target was free before its move, so moving back cannot meet a file in
// the way; a move back that fails anyway leaves that one file where it is.
void undoFileMoves(FileMoves& moves)
{
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        renameFile(it->to, it->from);
    moves.clear();
}

void discardSetAside(FileMoves& moves)
{
    for (const FileMove& move : moves)
        for (int kind = 0; kind < 3; ++kind)
            if (move.to == setAsidePath(kind))
                deleteFile(move.to);
    moves.clear();
}

void closeGap(int s)
{
    for (std::size_t p = static_cast<std::size_t>(s); p + 1 < slotTable.size(); ++p) {
        SlotRecord& to = slotTable[p];
        const SlotRecord& from = slotTable[p + 1];
        to.face = from.face;
        to.name = from.name;
        to.isFolder = from.isFolder;
        to.path = from.path;
    }
}

bool resizeSlotTable(std::size_t count)
{
    if (count > static_cast<std::size_t>(MAX_PROGRAMS) + 1)
        return false;
    try {
        slotTable.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void clearSlot(int n)
{
    SlotRecord& record = slotTable[n];
    record.face = EMPTY_MARKER;
    record.name = "leer";
    record.path.clear();
    record.isFolder = 0;
}
