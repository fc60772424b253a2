#include "commands/bind_slot.h"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "platform/files.h"
#include "platform/ui.h"
#include "skin/face.h"
#include "store/data_folder.h"
#include "store/journal.h"
#include "store/paths.h"
#include "store/picture_files.h"
#include "store/picture_handles.h"
#include "store/slot_table.h"

// All or nothing. The new binding's three files are written complete under
// temporary names first; then, after a journal, the old files are set aside
// (descriptor first) and the new ones take their names (descriptor last);
// only when that holds do the record and the old files go. The first failure
// removes what was written and leaves the old binding as it was, in memory
// and on disk. When the process dies after any step, the next start takes
// the change back from the journal (the old binding with its own files) or,
// once the journal says it held, has the new binding with its own files; the
// temporaries are removed then. A refused step back leaves the journal for
// the next command or start (see resolvePendingChange).
bool assignSlot(const std::string& path, int slot)
{
    // The temporaries of a pending change are its own; the command that
    // called resolves it first (settleChanges), and the ring with it.
    ensureDataFolder();
    if (findEntry(journalFilePath()).found)
        return false;

    std::string name = filePart(path);
    std::uint8_t isFolder = 0;
    if (name.empty()) {
        name = path.empty() ? std::string() : filePart(path.substr(0, path.size() - 1));
        isFolder = 1;
    }
    if (name.empty())
        return false;

    // Without an icon or a base layer there is no face to show: the slot stays as it was.
    std::optional<Picture> captured = shellIconPicture(path);
    if (!captured || !pictureOf(BASE_LAYER))
        return false;

    const SlotFiles incoming = incomingFiles();
    FileChange change;
    std::optional<std::array<bool, 3>> present = slotFilesPresent(slotFiles(slot));
    std::optional<Picture> face;
    bool written = false;
    try {
        written = present && savePicture(*captured, incoming[2]) &&
                  (face = composeFace(std::move(*captured), incoming[1])) &&
                  writeWholeFile(incoming[0], descriptorBytes(path, name, isFolder));
        if (written) {
            planSlotMoves(slotFiles(slot), setAsideFiles(), *present, DescriptorGoes::First, change.moves);
            planSlotMoves(incoming, slotFiles(slot), {true, true, true}, DescriptorGoes::Last, change.moves);
        }
    } catch (const std::bad_alloc&) {
        written = false;
    }
    if (!written || !startFileChange(change) || !finishFileChange(change)) {
        // While a journal stays, it still needs them to tell what was done.
        if (!findEntry(journalFilePath()).found)
            for (const std::string& file : incoming)
                if (findEntry(file).found)
                    deleteFile(file);
        return false;
    }

    SlotRecord& record = slotTable[slot];
    record.face = keepPicture(std::move(*face));
    record.name = name;
    record.isFolder = isFolder;
    record.path = path;
    return true;
}

bool bindSlot(const std::string& path, int slot)
{
    // Handles are never reused, so the remembered one cannot name the new face.
    const int oldFace = slotTable[slot].face;
    if (!assignSlot(path, slot))
        return false;
    if (oldFace != EMPTY_MARKER && oldFace != NO_PICTURE)
        releasePicture(oldFace);
    return true;
}
