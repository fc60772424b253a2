// The slot table and the slot files (descriptor, face, captured icon).
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/journal.h"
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

// 0 to settings.programs: a slot of the table, and the control number of its button.
bool isSlotIndex(int n);

struct Descriptor {
    std::string path;
    std::string name;
    std::uint8_t isFolder = 0;
};
// None when memory runs out: the file then reads as missing.
std::optional<Descriptor> parseDescriptor(const std::string& bytes);
std::string descriptorBytes(const std::string& path, const std::string& name, std::uint8_t isFolder);

// Allocates slotCount(settings) blank records; lowers settings.programs to
// MAX_PROGRAMS, or to the default when even that cannot be allocated.
void allocateSlotTable();
// Fills the records from `first` on from their files.
void loadSlots(std::size_t first = 0);
void releaseFace(int n);

// A slot's three files by kind: 0 descriptor, 1 face, 2 captured icon.
using SlotFiles = std::array<std::string, 3>;
SlotFiles slotFiles(int n);
SlotFiles setAsideFiles();
SlotFiles incomingFiles();
// Which of the files exist; nothing when a folder stands in place of one,
// which cannot be moved as a slot file.
std::optional<std::array<bool, 3>> slotFilesPresent(const SlotFiles& files);
// Plans the renames that give `to` the present files of `from`. Files taken
// away go descriptor first, so that their slot is empty from the first
// rename on; files brought in go descriptor last, so that a binding appears
// only with its pictures.
enum class DescriptorGoes { First, Last };
void planSlotMoves(const SlotFiles& from, const SlotFiles& to, const std::array<bool, 3>& present,
                   DescriptorGoes order, FileMoves& moves);
// The renames of a deletion: slot s's files set aside, every later slot's
// files one index down. False when a folder stands in place of a slot file.
bool planRenumbering(int s, FileMoves& moves);
// Moves every record after s one index down; the last record keeps a copy
// of the face reference that now belongs to the one before it.
void closeGap(int s);
// False when the table cannot grow that far; it is then left as it was.
bool resizeSlotTable(std::size_t count);
void clearSlot(int n);
