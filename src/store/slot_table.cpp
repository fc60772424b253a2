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

bool isSlotIndex(int n) { return n >= 0 && n <= settings.programs; }

void allocateSlotTable()
{
    if (settings.programs > MAX_PROGRAMS)
        settings.programs = MAX_PROGRAMS;
    try {
        slotTable.assign(slotCount(settings), SlotRecord{});
    } catch (const std::bad_alloc&) {
        // The file keeps the count it has: a later run may have the memory.
        keepSettingsFileAsItIs();
        settings.programs = Settings{}.programs;
        slotTable.assign(slotCount(settings), SlotRecord{});
    }
}

// Running out of memory while a slot is read makes it read as missing: the
// slot starts empty and its files stay as they are.
static void loadSlot(SlotRecord& record, int n)
{
    std::optional<std::string> bytes = readWholeFile(descriptorFilePath(n));
    std::optional<Descriptor> d = bytes ? parseDescriptor(*bytes) : std::nullopt;
    // A descriptor without a path binds nothing.
    if (!d || d->path.empty()) {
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

void loadSlots(std::size_t first)
{
    for (std::size_t i = first; i < slotTable.size(); ++i) {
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

void releaseFace(int n)
{
    const int face = slotTable[n].face;
    if (face != EMPTY_MARKER && face != NO_PICTURE)
        releasePicture(face);
}

SlotFiles slotFiles(int n) { return {descriptorFilePath(n), faceFilePath(n), capturedIconFilePath(n)}; }
SlotFiles setAsideFiles() { return {setAsidePath(0), setAsidePath(1), setAsidePath(2)}; }
SlotFiles incomingFiles() { return {incomingPath(0), incomingPath(1), incomingPath(2)}; }

std::optional<std::array<bool, 3>> slotFilesPresent(const SlotFiles& files)
{
    std::array<bool, 3> present{};
    for (int kind = 0; kind < 3; ++kind) {
        const FoundEntry entry = findEntry(files[kind]);
        if (entry.isDirectory)
            return std::nullopt;
        present[kind] = entry.found;
    }
    return present;
}

void planSlotMoves(const SlotFiles& from, const SlotFiles& to, const std::array<bool, 3>& present,
                   DescriptorGoes order, FileMoves& moves)
{
    static constexpr int first[] = {0, 1, 2};
    static constexpr int last[] = {1, 2, 0};
    for (const int kind : order == DescriptorGoes::First ? first : last)
        if (present[kind])
            moves.push_back({from[kind], to[kind]});
}

// What the next start sees when the process dies after any single rename:
// the journal is there, and the start takes every rename back before it
// reads a slot (see resolvePendingChange). Only when a file stays held by
// another program through that start does it read the files as they lie:
// - while the deleted slot's files are set aside: the descriptor goes first,
//   so slot s is already empty; its remaining pictures belong to no binding;
// - while slot p moves down: its descriptor goes last, so the binding is at p
//   with what has not moved yet, or at p - 1 with all of its files;
// - after the last rename: every binding at its new index, the top slot empty.
// No binding is ever shown with another slot's files.
bool planRenumbering(int s, FileMoves& moves)
{
    moves.clear();
    std::optional<std::array<bool, 3>> present = slotFilesPresent(slotFiles(s));
    if (!present)
        return false;
    planSlotMoves(slotFiles(s), setAsideFiles(), *present, DescriptorGoes::First, moves);
    for (int p = s + 1; p < static_cast<int>(slotTable.size()); ++p) {
        present = slotFilesPresent(slotFiles(p));
        if (!present)
            return false;
        planSlotMoves(slotFiles(p), slotFiles(p - 1), *present, DescriptorGoes::Last, moves);
    }
    return true;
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
