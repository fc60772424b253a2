#include "commands/tray_menu.h"

#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "commands/slot_menu.h"
#include "commands/start_with_windows.h"
#include "platform/ui.h"
#include "store/paths.h"

namespace {

const char* const TIP = "ZV Velquor \x96 Strg halten zeigt den Ring";

// What the latest add did; NotThere also once the icon is removed.
TrayAdd icon = TrayAdd::NotThere;
// A failed add is tried again after these pauses, about three minutes in
// all: at logon Explorer may answer late for a while. The main loop looks at
// the clock in every pass anyway: a try waits for no wake-up of its own.
constexpr std::uint64_t RETRY_PAUSES[] = {2000, 5000, 10000, 20000, 40000, 60000, 60000};
std::size_t retriesDone = 0;
std::optional<std::uint64_t> retryAt;
// The first start's note waits for an icon to show it.
bool notePending = false;

void showNote()
{
    notePending = false;
    showTrayNote("ZV Velquor l\xE4uft im Hintergrund",
                 "Halten Sie die Strg-Taste gedr\xFC" "ckt: Der Ring erscheint am Mauszeiger. "
                 "Ein Rechtsklick auf einen Button \xF6" "ffnet sein Men\xFC. "
                 "Dateien lassen sich auf den Ring ziehen.");
}

// One add. An icon that is or may be there is removed first: Explorer
// refuses a second one of the same window and number, so an add that took
// effect despite its answer would make every later one fail.
void addIcon()
{
    if (icon != TrayAdd::NotThere)
        removeTrayIcon();
    icon = addTrayIcon(TIP);
    if (icon == TrayAdd::Added && notePending)
        showNote();
}

void planRetry()
{
    retryAt.reset();
    if (icon != TrayAdd::Added && retriesDone < std::size(RETRY_PAUSES))
        retryAt = tickCount() + RETRY_PAUSES[retriesDone++];
}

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
    addIcon();
    retriesDone = 0;
    planRetry();
}

void retryTrayIcon()
{
    if (!retryAt || tickCount() < *retryAt)
        return;
    addIcon();
    planRetry();
}

void hideTrayIcon()
{
    // Also an icon whose add failed: it may be there all the same.
    if (icon != TrayAdd::NotThere)
        removeTrayIcon();
    icon = TrayAdd::NotThere;
    retryAt.reset();
    notePending = false;
}

bool trayIconWanted() { return icon != TrayAdd::NotThere || retryAt.has_value(); }

void showFirstStartNote()
{
    if (icon == TrayAdd::Added)
        showNote();
    else
        notePending = retryAt.has_value();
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
    const bool escaped = showPopupMenu(TRAY_MENU, ANCHOR_WINDOW, x, y);
    // One Enter on the focused icon can bring two selections, the second
    // while the menu was open: this menu was the answer to both.
    dropTraySelections();
    if (escaped) {
        // Esc ends the user's errand with the icon: the keyboard goes back
        // (to the taskbar, where the icon was reached), then the focus to
        // the icon, as the notification area's page asks (NIM_SETFOCUS).
        // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shell_notifyiconw
        restoreForeground(*std::exchange(menuForeground, std::nullopt));
        focusTrayIcon();
    }
}

bool runTrayCommand(int id)
{
    switch (id) {
    case START_WITH_WINDOWS_ID: toggleStartWithWindows(); return true;
    case OPEN_DATA_FOLDER_ID: shellExecute(shellDataFolder(), "", ""); return true;
    default: return false;
    }
}
