#include "commands/swap.h"

#include <array>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "commands/settle_changes.h"
#include "platform/files.h"
#include "ring/ring_window.h"
#include "store/journal.h"
#include "store/paths.h"
#include "store/slot_table.h"

namespace {

// Where side 0 (slot a) or 1 (slot b) keeps its old files set aside, and
// where the copies of the other slot's files wait to take its names.
SlotFiles swapFiles(const char* role, int side)
{
    const std::string stem = dataFolderPath() + TEMPORARY_PREFIX + role + std::to_string(side);
    return {stem + "_p.zv", stem + ".png", stem + "_org.png"};
}

// Copies the present files of `from` to `to`, whole or not at all.
bool copySlotFiles(const SlotFiles& from, const SlotFiles& to, const std::array<bool, 3>& present)
{
    for (int kind = 0; kind < 3; ++kind) {
        if (!present[kind])
            continue;
        const std::optional<std::string> bytes = readWholeFile(from[kind]);
        if (!bytes || !writeWholeFile(to[kind], *bytes))
            return false;
    }
    return true;
}

void removeFiles(const SlotFiles& files)
{
    for (const std::string& file : files)
        if (findEntry(file).found)
            deleteFile(file);
}

} // namespace

// All or nothing, as a deletion. Each slot's files are first copied under
// temporary names; then, after a journal, slot a's files are set aside
// (descriptor first) and the copies of b's take their names (descriptor
// last), and the same for slot b; only when every rename has held do the
// records, faces and tooltips change. Renaming in place, a through b and back,
// would leave the same names before and after, and a journal found later
// could not tell a swap made from one not begun; with the copies every step
// leaves names of its own. The first refused rename takes back every rename
// made. What the next start sees when the process dies after any step: the
// swap taken back, or once the journal says it held, made; when a file
// stays held through that start, each slot with one binding's files or empty.
// A missing file is not copied; a folder in a slot file's place stops the
// swap before anything is written.
void swapSlots(int a, int b)
{
    if (!isSlotIndex(a) || !isSlotIndex(b) || a == b || !settleChanges())
        return;
    const std::optional<std::array<bool, 3>> presentA = slotFilesPresent(slotFiles(a));
    const std::optional<std::array<bool, 3>> presentB = slotFilesPresent(slotFiles(b));
    if (!presentA || !presentB)
        return;

    const SlotFiles newA = swapFiles("in", 0), newB = swapFiles("in", 1);
    FileChange change;
    bool copied = false;
    try {
        copied = copySlotFiles(slotFiles(b), newA, *presentB) && copySlotFiles(slotFiles(a), newB, *presentA);
        if (copied) {
            planSlotMoves(slotFiles(a), swapFiles("out", 0), *presentA, DescriptorGoes::First, change.moves);
            planSlotMoves(newA, slotFiles(a), *presentB, DescriptorGoes::Last, change.moves);
            planSlotMoves(slotFiles(b), swapFiles("out", 1), *presentB, DescriptorGoes::First, change.moves);
            planSlotMoves(newB, slotFiles(b), *presentA, DescriptorGoes::Last, change.moves);
        }
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    if (!copied || !startFileChange(change) || !finishFileChange(change)) {
        // While a journal stays, it still needs them to tell what was done.
        if (!findEntry(journalFilePath()).found) {
            removeFiles(newA);
            removeFiles(newB);
        }
        return;
    }

    std::swap(slotTable[a], slotTable[b]);
    for (const int n : {a, b}) {
        setSlotPicture(n);
        setSlotTooltip(n);
    }
}
