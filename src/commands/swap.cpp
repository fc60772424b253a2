#include "commands/swap.h"

#include <array>
#include <optional>
#include <utility>

#include "ring/ring_window.h"
#include "store/file_change.h"
#include "store/settings.h"
#include "store/slot_table.h"

// All or nothing, as a deletion: slot a's files are set aside (descriptor
// first), slot b's files take a's places (descriptor last), the set-aside
// files take b's places (descriptor last), and only when every rename has held
// do the records, faces and tooltips change. The first rename that is refused
// takes back every rename made, in reverse order.
// What the next start sees when the process dies after any single step: the
// journal is written before the first rename, so the start takes the swap
// back and shows both slots as they were; once the journal says the change
// holds, both swapped. A missing file is not moved; a folder in a slot file's
// place stops the swap before anything moves.
void swapSlots(int a, int b)
{
    if (a < 0 || b < 0 || a > settings.programs || b > settings.programs || a == b || !resolvePendingChange())
        return;
    const std::optional<std::array<bool, 3>> presentA = slotFilesPresent(slotFiles(a));
    const std::optional<std::array<bool, 3>> presentB = slotFilesPresent(slotFiles(b));
    if (!presentA || !presentB)
        return;

    FileChange change;
    planSlotMoves(slotFiles(a), setAsideFiles(), *presentA, DescriptorGoes::First, change.moves);
    planSlotMoves(slotFiles(b), slotFiles(a), *presentB, DescriptorGoes::Last, change.moves);
    planSlotMoves(setAsideFiles(), slotFiles(b), *presentA, DescriptorGoes::Last, change.moves);
    if (!startFileChange(change) || !finishFileChange(change))
        return;

    std::swap(slotTable[a], slotTable[b]);
    for (const int n : {a, b}) {
        setSlotPicture(n);
        setSlotTooltip(n);
    }
}
