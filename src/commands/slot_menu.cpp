#include "commands/slot_menu.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

#include "commands/bind_slot.h"
#include "commands/launch.h"
#include "commands/settle_changes.h"
#include "commands/skin_chooser.h"
#include "platform/ui.h"
#include "ring/ring_window.h"
#include "store/journal.h"
#include "store/picture_handles.h"
#include "store/settings.h"
#include "store/slot_table.h"

// A hand-edited radius may sit at either end of the range; the steps must not wrap.
std::int32_t saturatedAdd(std::int32_t value, std::int32_t step)
{
    const std::int64_t sum = static_cast<std::int64_t>(value) + step;
    if (sum > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

void buildSlotMenu()
{
    createPopupMenu(SLOT_MENU);
    appendMenuEntry(SLOT_MENU, 0, "Button neu belegen");
    appendMenuEntry(SLOT_MENU, 1, "Diesen Button l\xF6schen");
    appendMenuSeparator(SLOT_MENU);
    appendMenuEntry(SLOT_MENU, 2, "Neuen Button hinzufuegen");
    appendMenuEntry(SLOT_MENU, 5, "Skin \xE4ndern");
    appendMenuSeparator(SLOT_MENU);
    appendMenuEntry(SLOT_MENU, 4, "Info");
    appendMenuSeparator(SLOT_MENU);
    appendMenuEntry(SLOT_MENU, 3, "Beenden");
}

std::optional<ForegroundHandle> menuForeground;

void showSlotMenu()
{
    const ScreenPoint pointer = cursorPos();
    // A popup menu needs its owner in the foreground to close when the user
    // clicks elsewhere; the ring never takes it on its own.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-trackpopupmenu
    menuForeground = foregroundHandle();
    setForegroundWindow(RING_WINDOW);
    showPopupMenu(SLOT_MENU, RING_WINDOW, pointer.x - 1, pointer.y - 1);
}

CommandResult runSlotCommand(int id, int slot)
{
    switch (id) {
    case 0: reassignSlot(slot); break;
    case 1: deleteSlot(slot); break;
    case 2: addSlot(); break;
    case 3: return CommandResult::Quit;
    case 4: showInfo(); break;
    case 5: chooseSkin(); break;
    default: break;
    }
    return CommandResult::Continue;
}

void reassignSlot(int s)
{
    if (!isSlotIndex(s) || !settleChanges())
        return;

    std::string path;
    if (messageBox("Frage",
                   "Wollen sie ein Programm hinzuf\xFCgen? (Ja)\r"
                   "Ansonsten k\xF6nnen sie einen Ordner w\xE4hlen. (Nein)",
                   true) == BoxAnswer::Yes) {
        // Where the slot's program lies, or else the Programs folder.
        const SlotRecord& record = slotTable[s];
        path = chooseProgramFile("Programm ausw\xE4hlen", record.isFolder == 1 ? "" : folderOfFile(record.path));
    } else {
        std::string folder;
        if (chooseFolder("Ordner ausw\xE4hlen", folder)) {
            path = folder;
            if (path.empty() || path.back() != '\\')
                path += '\\';
        }
    }
    if (path.empty() || path == "/")
        return;
    // The choosers mark letters that the code page cannot hold, in a path
    // without a short name, with '?'.
    if (path.find('?') != std::string::npos) {
        messageBox("Error",
                   "Der gew\xE4hlte Pfad enth\xE4lt Zeichen, die das Programm\r"
                   "nicht verarbeiten kann. Bitte benennen Sie ihn um!",
                   false);
        return;
    }

    bindSlot(path, s);
    setSlotPicture(s);
    setSlotTooltip(s);
}

// All or nothing: the files move first, then the settings are saved, and
// only then do the table and the ring change; the first failure takes every
// step back (see startFileChange and finishFileChange), and a deletion that
// cannot be completed leaves memory, screen, settings and files as they were.
// Nothing is reported. When the process dies after any step, the next start
// takes the deletion back from the journal, settings included, unless the
// journal already says it held: then the set-aside files are removed. A
// refused step back leaves the journal, and until it can be carried out no
// other change runs.
void deleteSlot(int s)
{
    if (!isSlotIndex(s) || !settleChanges())
        return;
    // The lower count must reach the file, or the next start would read one
    // slot more than the ring shows.
    if (settings.programs > 0 && !settingsFileWritable()) {
        reportSettingsNotSaved();
        return;
    }

    FileChange change;
    if (!planRenumbering(s, change.moves))
        return;
    const Settings before = settings;
    if (settings.programs > 0)
        change.settingsBefore = before;
    if (!startFileChange(change))
        return;
    if (settings.programs > 0) {
        settings.programs -= 1;
        settings.radius = saturatedAdd(settings.radius, -RADIUS_STEP);
    }
    if (!finishFileChange(change)) {
        settings = before;
        return;
    }
    releaseFace(s);
    if (before.programs > 0) {
        closeGap(s);
        resizeSlotTable(slotCount(settings));
        rebuildRing();
    } else {
        clearSlot(0);
        setSlotPicture(0);
        setSlotTooltip(0);
    }
}

void addSlot()
{
    if (settleChanges() && addSlots(1) > 0)
        rebuildRing();
}

int addSlots(int count)
{
    const Settings before = settings;
    const int added = std::min(count, MAX_PROGRAMS - std::min(settings.programs, MAX_PROGRAMS));
    if (added <= 0)
        return 0;
    settings.programs += added;
    for (int i = 0; i < added; ++i)
        settings.radius = saturatedAdd(settings.radius, RADIUS_STEP);
    // A table at its limit stays as it is, and so do the counters that describe it.
    if (!resizeSlotTable(slotCount(settings))) {
        settings = before;
        return 0;
    }
    if (!saveSettings()) {
        settings = before;
        resizeSlotTable(slotCount(settings));
        reportSettingsNotSaved();
        return 0;
    }
    loadSlots(slotCount(before));
    return added;
}

void reportSettingsNotSaved()
{
    messageBox("Error",
               "data.ini l\xE4sst sich nicht speichern.\r"
               "Diese \xC4nderung wurde nicht ausgef\xFChrt.",
               false);
}

void showInfo() { messageBox("ZV Velquor", infoText(), false); }

std::string infoText()
{
    static const char* const lines[] = {
        "Version 1.0",
        "===========",
        "",
        "Halten Sie die Strg-Taste gedr\xFC" "ckt: Der Ring erscheint am Mauszeiger.",
        "Ein Linksklick auf einen Button startet das Programm oder \xF6" "ffnet den Ordner.",
        "Ein Rechtsklick \xF6" "ffnet das Men\xFC: Buttons neu belegen, l\xF6schen",
        "und hinzuf\xFCgen, oder den Skin \xE4ndern.",
        "",
        "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1",
        "",
        "Entwickelt von:",
        "velquor, 2026",
        "das velquor-Team",
        "",
        "Kontakt:",
        "-> kontakt@velquor.example",
        "-> https://velquor.example",
    };
    std::string text = lines[0];
    for (std::size_t i = 1; i < std::size(lines); ++i)
        text += std::string("\r") + lines[i];
    return text;
}
