#include "commands/drop.h"

#include <algorithm>

#include "commands/launch.h"
#include "commands/slot_menu.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "ring/ring_window.h"
#include "skin/face.h"
#include "store/data_folder.h"
#include "store/picture_handles.h"
#include "store/settings.h"
#include "store/slot_table.h"

namespace {

struct DroppedItem {
    std::string path;   // as dropped
    bool isFolder = false;
};

// A folder is bound with its trailing backslash, as the folder chooser gives it.
std::string bindingPath(const DroppedItem& item)
{
    if (item.isFolder && (item.path.empty() || item.path.back() != '\\'))
        return item.path + '\\';
    return item.path;
}

// An item the program can take: held by the code page (a character outside
// it comes back as '?', which no file name contains), still there, and
// within the path limit, a folder with its backslash too.
bool takeItem(const std::string& path, DroppedItem& item)
{
    if (path.empty() || path.find('?') != std::string::npos || path.size() + 1 > PATH_LIMIT)
        return false;
    std::string name = path;
    while (!name.empty() && name.back() == '\\')
        name.pop_back();
    // A drive ("D:\") has no entry of its own to find.
    const bool drive = name.size() == 2 && name[1] == ':';
    const FoundEntry entry = drive ? FoundEntry{folderExists(name + "\\"), true} : findEntry(name);
    if (!entry.found)
        return false;
    item.path = path;
    item.isFolder = entry.isDirectory;
    return bindingPath(item).size() + 1 <= PATH_LIMIT;
}

void bindSlot(const DroppedItem& item, int slot)
{
    const int oldFace = slotTable[slot].face;
    if (assignSlot(bindingPath(item), slot) && oldFace != EMPTY_MARKER && oldFace != NO_PICTURE)
        releasePicture(oldFace);
}

// Adds up to count empty slots at the end as "Neuen Button hinzufuegen" does,
// stopping at the table's limit, and writes the settings at once; answers how
// many were added. Nothing is added when the settings cannot be written.
int addSlots(std::size_t count)
{
    const Settings before = settings;
    const std::size_t room = static_cast<std::size_t>(MAX_PROGRAMS - std::min(settings.programs, MAX_PROGRAMS));
    const int added = static_cast<int>(std::min(count, room));
    if (added == 0)
        return 0;
    settings.programs += added;
    for (int i = 0; i < added; ++i)
        settings.radius = saturatedAdd(settings.radius, RADIUS_STEP);
    if (!resizeSlotTable(static_cast<std::size_t>(settings.programs) + 1)) {
        settings = before;
        return 0;
    }
    for (int n = before.programs + 1; n <= settings.programs; ++n)
        clearSlot(n);
    if (!saveSettings()) {
        settings = before;
        resizeSlotTable(static_cast<std::size_t>(settings.programs) + 1);
        return 0;
    }
    return added;
}

// What the next start sees when the process dies after any single step:
// - before the first binding: the ring as it was;
// - during a binding: what assignSlot promises for that slot (the slot empty
//   as before, or bound to its item), every earlier item bound;
// - once the settings with the added slots are written: the added slots at
//   the end, empty until their binding is written. The settings go first, so
//   no slot file is ever written beyond the saved count, where a later
//   "Neuen Button hinzufuegen" would bring it back as a stale binding.
void fillRing(int slot, const std::vector<DroppedItem>& items)
{
    std::vector<int> targets{slot};
    const int slots = settings.programs + 1;
    for (int k = 1; k < slots && targets.size() < items.size(); ++k) {
        const int n = (slot + k) % slots;
        if (slotTable[n].path.empty())
            targets.push_back(n);
    }
    const int firstAdded = settings.programs + 1;
    int added = 0;
    if (targets.size() < items.size())
        added = addSlots(items.size() - targets.size());
    for (int n = firstAdded; n < firstAdded + added; ++n)
        targets.push_back(n);

    for (std::size_t i = 0; i < targets.size(); ++i)
        bindSlot(items[i], targets[i]);
    if (added > 0) {
        rebuildRing();
    } else {
        for (int n : targets) {
            setSlotPicture(n);
            setSlotTooltip(n);
        }
    }
}

// The program as a left click starts it, with the items appended in quotes;
// items that would take the command line past what CreateProcessA takes are
// left off.
void openWith(const SlotRecord& record, const std::vector<DroppedItem>& items)
{
    if (!programFileExists(record.path)) {
        reportMissingProgram();
        return;
    }
    std::string parameter;
    std::size_t length = commandLineFor(record.path, "").size() + 1;
    for (const DroppedItem& item : items) {
        const std::size_t more = item.path.size() + 3; // the space and two quotes
        if (length + more > COMMAND_LINE_LIMIT)
            break;
        length += more;
        parameter += (parameter.empty() ? "\"" : " \"") + item.path + "\"";
    }
    startProgram(record.path, parameter, "");
}

void copyInto(const SlotRecord& record, const std::vector<DroppedItem>& items)
{
    if (!folderExists(record.path)) {
        reportMissingFolder();
        return;
    }
    std::vector<std::string> paths;
    for (const DroppedItem& item : items)
        paths.push_back(item.path);
    copyIntoFolder(paths, record.path);
}

} // namespace

namespace {

// The items that can be taken; the message when none can.
std::vector<DroppedItem> takeItems(const std::vector<std::string>& paths)
{
    std::vector<DroppedItem> items;
    for (const std::string& path : paths) {
        DroppedItem item;
        if (takeItem(path, item))
            items.push_back(item);
    }
    if (items.empty())
        messageBox("Error",
                   "Die abgelegten Dateien existieren nicht mehr\r"
                   "oder ihr Name ist zu lang oder ung\xFCltig!",
                   false);
    return items;
}

} // namespace

void dropOnSlot(int slot, const std::vector<std::string>& paths)
{
    if (slot < 0 || slot > settings.programs)
        return;
    const std::vector<DroppedItem> items = takeItems(paths);
    if (items.empty())
        return;
    const SlotRecord& record = slotTable[slot];
    if (record.path.empty())
        fillRing(slot, items);
    else if (record.isFolder == 1)
        copyInto(record, items);
    else
        openWith(record, items);
}

void dropOnPath(const std::string& path, bool isFolder, const std::vector<std::string>& paths)
{
    const std::vector<DroppedItem> items = takeItems(paths);
    if (items.empty())
        return;
    const SlotRecord bound{"", path, NO_PICTURE, static_cast<std::uint8_t>(isFolder ? 1 : 0)};
    if (isFolder)
        copyInto(bound, items);
    else
        openWith(bound, items);
}
