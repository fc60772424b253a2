#include "commands/tray_menu.h"

#include "commands/slot_menu.h"
#include "commands/start_with_windows.h"
#include "platform/ui.h"
#include "store/paths.h"

namespace {

bool iconShown = false;

// The data folder as the shell takes it: one backslash between the profile
// folder and velquor_ZV, and none at the end.
std::string shellDataFolder()
{
    std::string folder = dataFolderPath();
    for (std::size_t at = folder.find("\\\\", 1); at != std::string::npos; at = folder.find("\\\\", at))
        folder.erase(at, 1);
    if (folder.size() > 1)
        folder.pop_back();
    return folder;
}

} // namespace

void showTrayIcon()
{
    // After Explorer restarted the old icon is gone; one still standing is
    // replaced, so it is never there twice.
    if (iconShown)
        removeTrayIcon();
    iconShown = addTrayIcon("ZV Velquor \x96 Strg halten zeigt den Ring");
}

void hideTrayIcon()
{
    if (iconShown)
        removeTrayIcon();
    iconShown = false;
}

bool trayIconShown() { return iconShown; }

void showFirstStartNote()
{
    if (!iconShown)
        return;
    showTrayNote("ZV Velquor l\xE4uft im Hintergrund",
                 "Halten Sie die Strg-Taste gedr\xFC" "ckt: Der Ring erscheint am Mauszeiger. "
                 "Ein Rechtsklick auf einen Button \xF6" "ffnet sein Men\xFC. "
                 "Dateien lassen sich auf den Ring ziehen.");
}

void buildTrayMenu()
{
    createPopupMenu(TRAY_MENU);
    appendMenuEntry(TRAY_MENU, START_WITH_WINDOWS_ID, "Mit Windows starten");
    appendMenuEntry(TRAY_MENU, OPEN_DATA_FOLDER_ID, "Datenordner \xF6" "ffnen");
    appendMenuEntry(TRAY_MENU, 4, "Info");
    appendMenuSeparator(TRAY_MENU);
    appendMenuEntry(TRAY_MENU, 3, "Beenden");
}

void showTrayMenu(int x, int y)
{
    checkMenuEntry(TRAY_MENU, START_WITH_WINDOWS_ID, startupLinkState().link == StartupLink::On);
    // As for the slot menu: the owner in the foreground, or the menu does not
    // close when the user clicks elsewhere; the keyboard goes back afterwards.
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-trackpopupmenu
    menuForeground = foregroundHandle();
    setForegroundWindow(ANCHOR_WINDOW);
    showPopupMenu(TRAY_MENU, ANCHOR_WINDOW, x, y);
}

bool runTrayCommand(int id)
{
    switch (id) {
    case START_WITH_WINDOWS_ID: toggleStartWithWindows(); return true;
    case OPEN_DATA_FOLDER_ID: shellExecute(shellDataFolder(), "", ""); return true;
    default: return false;
    }
}
