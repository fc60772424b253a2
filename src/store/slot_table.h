// The slot table and the slot files (descriptor, face, captured icon).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/picture_handles.h"

struct SlotRecord {
    std::string name;
    std::string path;
    int face = NO_PICTURE; // own face handle, EMPTY_MARKER, or NO_PICTURE
    std::uint8_t isFolder = 0;
};

// Highest slot index the table accepts: every slot is a child window plus a
// tooltip tool, and a process may own 10000 window handles.
constexpr int MAX_PROGRAMS = 4999;

using SlotTable = std::vector<SlotRecord>;
extern SlotTable slotTable;

struct Descriptor {
    std::string path;
    std::string name;
    std::uint8_t isFolder = 0;
};
// None when memory runs out: the file then reads as missing.
std::optional<Descriptor> parseDescriptor(const std::string& bytes);
std::string descriptorBytes(const std::string& path, const std::string& name, std::uint8_t isFolder);

// Allocates settings.programs + 1 blank records; lowers settings.programs to
// MAX_PROGRAMS, or to the default when even that cannot be allocated.
void allocateSlotTable();
void loadSlots();
void writeDescriptor(int n, const std::string& path, const std::string& name, std::uint8_t isFolder);
void releaseFace(int n);

// A rename done by a deletion, kept so that it can be undone.
struct FileMove {
    std::string from;
    std::string to;
};
using FileMoves = std::vector<FileMove>;
// The files of a deletion: sets slot s's three files aside and moves the
// files of every later slot in the table one index down, a slot's three
// files together. On the first failure every rename is undone in reverse
// order and false is returned: the files are then as they were.
bool renumberSlotFiles(int s, FileMoves& moves);
void undoFileMoves(FileMoves& moves);
// Ends a deletion whose files have moved: removes the set-aside files.
void discardSetAside(FileMoves& moves);
// Moves every record after s one index down; the last record keeps a copy
// of the face reference that now belongs to the one before it.
void closeGap(int s);
// False when the table cannot grow that far; it is then left as it was.
bool resizeSlotTable(std::size_t count);
void clearSlot(int n);
