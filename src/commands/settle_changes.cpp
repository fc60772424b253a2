#include "commands/settle_changes.h"

#include <cstddef>
#include <new>
#include <vector>

#include "ring/ring_window.h"
#include "skin/skin_layers.h"
#include "store/journal.h"
#include "store/settings.h"
#include "store/slot_table.h"

// What a start reads, read again, and the ring rebuilt to show it.
static void readRingFromDisk()
{
    for (std::size_t n = 0; n < slotTable.size(); ++n)
        releaseFace(static_cast<int>(n));
    loadSettings();
    loadSkinLayers();
    allocateSlotTable();
    loadSlots();
    rebuildRing();
}

bool settleChanges()
{
    Resolution resolution = Resolution::NothingPending;
    if (!resolvePendingChange(&resolution))
        return false;
    if (resolution != Resolution::Resolved)
        return true;
    // Without the memory to remember what was shown, the command does not run.
    const Settings shown = settings;
    std::vector<Descriptor> bindings;
    bool remembered = true;
    try {
        for (const SlotRecord& record : slotTable)
            bindings.push_back({record.path, record.name, record.isFolder});
    } catch (const std::bad_alloc&) {
        remembered = false;
    }
    readRingFromDisk();
    if (!remembered || settings.programs != shown.programs || settings.skin != shown.skin ||
        bindings.size() != slotTable.size())
        return false;
    for (std::size_t n = 0; n < bindings.size(); ++n)
        if (bindings[n].path != slotTable[n].path || bindings[n].name != slotTable[n].name ||
            bindings[n].isFolder != slotTable[n].isFolder)
            return false;
    return true;
}
