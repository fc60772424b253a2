#include "app/startup.h"

#include <string>
#include <vector>

#include "app/ctrl_alone.h"
#include "app/main_loop.h"
#include "commands/launch.h"
#include "commands/slot_menu.h"
#include "commands/start_with_windows.h"
#include "commands/tray_menu.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "ring/ring_reveal.h"
#include "ring/ring_window.h"
#include "skin/skin_layers.h"
#include "store/data_folder.h"
#include "store/journal.h"
#include "store/paths.h"
#include "store/picture_handles.h"
#include "store/settings.h"
#include "store/slot_table.h"

namespace {
const char* const ALREADY_RUNNING = "ZV Velquor l\xE4uft bereits.\r"
                                    "Der Ring erscheint am Mauszeiger, solange Sie die Strg-Taste gedr\xFC" "ckt halten.";

// The anchor and ring windows exist from their opening to shutdown; the
// fatal failure of the data folder comes before either is opened.
bool windowsOpen = false;

// Logoff and shutdown end the process without the main loop returning: the
// end of the session is the end of the run, saved once however many windows
// are told. A session end that was called off counts for nothing; a request
// to close this program alone ends the run as the quit command does.
bool sessionSaved = false;
// The icon leaves the notification area with the session, and comes back
// (or is tried again) when the end is called off.
bool iconGoneWithSession = false;

void saveAtSessionEnd(bool ending, bool closeApp)
{
    if (!ending) {
        sessionSaved = false;
        if (iconGoneWithSession)
            showTrayIcon();
        iconGoneWithSession = false;
        return;
    }
    if (sessionSaved)
        return;
    sessionSaved = true;
    saveSettings();
    iconGoneWithSession = trayIconWanted();
    hideTrayIcon();
    if (closeApp)
        quitFlag = 1;
}

// Temporaries left by a run that ended in the middle of a write or of a
// change: the files they were to replace are still whole.
void removeStrayTemporaries(const std::string& folder)
{
    std::vector<std::string> names;
    if (listFolder(folder + "*.*", &names) != ListResult::Listed)
        return;
    for (const std::string& name : names)
        if (name.rfind(TEMPORARY_PREFIX, 0) == 0)
            deleteFile(folder + name);
}
}

void startup()
{
    initPlatform();

    settings = Settings{0, 0, ""};
    slotTable.clear();
    releaseAllPictures();
    ringCentre = {};
    angleStep = 0.0f;
    selectedSlot = 0;
    revealedFlag = 0;
    quitFlag = 0;
    resetCtrlHold();
    menuForeground.reset();
    startForeground.reset();
    windowsOpen = false;
    sessionSaved = false;
    iconGoneWithSession = false;

    // A second copy on the same data folder would undo the first one's
    // changes: it touches no file and points to the running one.
    if (!claimSingleCopy()) {
        messageBox("ZV Velquor", ALREADY_RUNNING, false);
        shutdown();
    }

    // Without the profile folder every path would name a folder at the root
    // of the current drive.
    if (homeDirectory().empty()) {
        reportNoDataFolder();
        shutdown();
    }

    // A change that the last run left unfinished is taken back (or completed)
    // before anything is read, the settings included; while it cannot be, its
    // files are all kept.
    // A journal that cannot be read tells nothing about the temporaries: they
    // are kept for the user.
    Resolution resolution = Resolution::NothingPending;
    const bool changeResolved = resolvePendingChange(&resolution);
    loadSettings();
    loadSkinLayers();
    allocateSlotTable();
    const bool firstStart = !folderExists(dataFolderPath());
    if (!prepareDataFolder())
        shutdown();
    // The layer files were not there yet when loadSkinLayers looked.
    if (firstStart)
        loadBuiltinSkinLayers();
    if (changeResolved && resolution != Resolution::Unreadable)
        removeStrayTemporaries(dataFolderPath());
    removeStrayTemporaries(skinsFolderPath());
    removeStartupTemporaries();
    loadSlots();
    openAnchor();
    windowsOpen = true;
    const ScreenPoint hidden = hiddenPosition();
    openRing(hidden.x, hidden.y);
    buildSlotMenu();
    buildTrayMenu();
    showTrayIcon();
    if (firstStart)
        showFirstStartNote();
    onSessionEnd(saveAtSessionEnd);
    mainLoop();
    saveSettings();
    shutdown();
}

void shutdown()
{
    // Controls and the tooltips go with their windows; the slot menu is no window.
    if (windowsOpen) {
        hideTrayIcon();
        closeWindow(RING_WINDOW);
        closeWindow(ANCHOR_WINDOW);
        windowsOpen = false;
    }
    releaseAllPictures();
    releasePlatform();
    endProcess(0);
}
