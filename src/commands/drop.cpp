#include "commands/drop.h"

#include <algorithm>

#include "commands/bind_slot.h"
#include "commands/launch.h"
#include "commands/settle_changes.h"
#include "commands/slot_menu.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "ring/ring_reveal.h"
#include "ring/ring_window.h"
#include "store/data_folder.h"
#include "store/picture_handles.h"
#include "store/slot_table.h"

namespace {

struct DroppedItem {
    std::string path;   // as dropped
    bool isFolder = false;
};

// A folder is bound with its trailing backslash, as the reassign command
// binds a chosen folder.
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

// Binds the items to the slot dropped on and to the empty slots after it,
// round the ring, adding slots at the end when they run out. What the next
// start sees when the process dies after any single step:
// - before the first binding: the ring as it was;
// - during a binding: what assignSlot promises for that slot (the slot empty
//   as before, or bound to its item), every earlier item bound;
// - once the settings with the added slots are written: the added slots at
//   the end, empty until their binding is written. The settings go first, so
//   no slot file is ever written beyond the saved count. An added slot that
//   comes with files of its own (the count was lowered by hand) shows them
//   and takes no item.
void bindIntoEmptySlots(int slot, const std::vector<DroppedItem>& items)
{
    std::vector<std::size_t> targets{static_cast<std::size_t>(slot)};
    const std::size_t slots = slotTable.size();
    for (std::size_t k = 1; k < slots && targets.size() < items.size(); ++k) {
        const std::size_t n = (static_cast<std::size_t>(slot) + k) % slots;
        if (slotTable[n].path.empty())
            targets.push_back(n);
    }
    bool grew = false;
    while (targets.size() < items.size()) {
        const std::size_t first = slotTable.size();
        const std::size_t missing = std::min<std::size_t>(items.size() - targets.size(), MAX_PROGRAMS);
        const int added = addSlots(static_cast<int>(missing));
        if (added == 0)
            break;
        grew = true;
        for (std::size_t n = first; n < slotTable.size() && targets.size() < items.size(); ++n)
            if (slotTable[n].path.empty())
                targets.push_back(n);
    }

    for (std::size_t i = 0; i < targets.size(); ++i)
        bindSlot(bindingPath(items[i]), static_cast<int>(targets[i]));
    if (grew) {
        rebuildRing();
    } else {
        for (const std::size_t n : targets) {
            setSlotPicture(static_cast<int>(n));
            setSlotTooltip(static_cast<int>(n));
        }
    }
}

// The program as a left click starts it, from its own folder, with the items
// appended in quotes; items that would take the command line past what
// CreateProcessA takes are left off.
void openWith(const SlotRecord& record, const std::vector<DroppedItem>& items)
{
    if (!programFileExists(record.path)) {
        reportMissingProgram();
        return;
    }
    std::string parameter;
    std::size_t length = commandLineFor(record.path, "").size() + 1;
    for (const DroppedItem& item : items) {
        const std::string argument = quotedArgument(item.path);
        const std::size_t more = argument.size() + 1; // and the space before it
        if (length + more > COMMAND_LINE_LIMIT)
            break;
        length += more;
        parameter += (parameter.empty() ? "" : " ") + argument;
    }
    startProgram(record.path, parameter, folderOfFile(record.path));
}

// The items' paths, with the ring put away: the shell's progress and its
// questions may stay for minutes, and a topmost ring at the pointer would
// cover them all that time.
std::vector<std::string> pathsToCopy(const std::vector<DroppedItem>& items)
{
    std::vector<std::string> paths;
    for (const DroppedItem& item : items)
        paths.push_back(item.path);
    if (revealedFlag == 1)
        hideRing();
    return paths;
}

void copyInto(const SlotRecord& record, const std::vector<DroppedItem>& items)
{
    if (!folderExists(record.path)) {
        reportMissingFolder();
        return;
    }
    copyIntoFolder(pathsToCopy(items), record.path);
}

// A folder-ring entry's program with the items, as openWith; the command
// line's limit counts UTF-16 characters, as CreateProcessW's does.
void openEntryWith(const std::u16string& program, const std::vector<DroppedItem>& items)
{
    if (entryKind(program) != EntryKind::File) {
        reportMissingProgram();
        return;
    }
    std::u16string parameter;
    std::size_t length = quotedArgument(program).size() + 1;
    for (const DroppedItem& item : items) {
        const std::u16string argument = quotedArgument(widePath(item.path));
        const std::size_t more = argument.size() + 1; // and the space before it
        if (length + more > COMMAND_LINE_LIMIT)
            break;
        length += more;
        parameter += (parameter.empty() ? u"" : u" ") + argument;
    }
    startProgram(program, parameter);
}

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
    if (!isSlotIndex(slot))
        return;
    const std::vector<DroppedItem> items = takeItems(paths);
    if (items.empty())
        return;
    const SlotRecord& record = slotTable[slot];
    if (record.path.empty()) {
        // A pending change is resolved first: the slot may turn out bound.
        if (settleChanges())
            bindIntoEmptySlots(slot, items);
    } else if (record.isFolder == 1) {
        copyInto(record, items);
    } else {
        openWith(record, items);
    }
}

void dropOnEntry(std::u16string path, bool isFolder, const std::vector<std::string>& paths)
{
    const std::vector<DroppedItem> items = takeItems(paths);
    if (items.empty())
        return;
    if (!isFolder) {
        openEntryWith(path, items);
    } else if (entryKind(path) != EntryKind::Folder) {
        reportMissingFolder();
    } else {
        copyIntoFolder(pathsToCopy(items), path);
    }
}
