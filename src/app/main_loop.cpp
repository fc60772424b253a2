#include "app/main_loop.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "app/full_screen.h"
#include "commands/drop.h"
#include "commands/launch.h"
#include "commands/slot_menu.h"
#include "commands/swap.h"
#include "commands/tray_menu.h"
#include "platform/ui.h"
#include "ring/folder_ring.h"
#include "ring/ring_geometry.h"
#include "ring/ring_window.h"
#include "store/slot_table.h"

int selectedSlot = 0;
int revealedFlag = 0;
int quitFlag = 0;
int heldOverFullScreen = 0;

bool mainLoopPass()
{
    // While the ring is shown, a rest that has begun ends the wait early.
    const UiEvent e = waitEvent(revealedFlag == 1 ? nextWait(POLL_INTERVAL) : POLL_INTERVAL);

    // A start that has settled without taking the foreground gives the
    // keyboard back before anything else happens.
    settleStart();

    // The menu of the previous pass (a slot's or the icon's) has closed. Its
    // choice, if one was made, is this event: the keyboard goes back once the
    // command has run, otherwise before anything else happens (a started
    // program comes after).
    const std::optional<ForegroundHandle> returnTo = std::exchange(menuForeground, std::nullopt);
    const bool menuChoice = e.kind == UiEventKind::MenuEvent;
    if (returnTo && !menuChoice)
        restoreForeground(*returnTo);

    // An entry of a folder ring names no slot; only a left click on it or a
    // drop does anything. What changes slots closes the folder rings, whose
    // places and contents follow the slots.
    const FolderItem* item = folderItemOf(e.control);
    if (e.kind == UiEventKind::ControlEvent) {
        const int n = e.control;
        if (!isSlotIndex(n)) {
            selectedSlot = -1;
            if (item && e.click == ClickKind::LeftClick)
                launchPath(item->path, item->isFolder);
        } else {
            selectedSlot = n;
            if (e.click == ClickKind::LeftClick) {
                launchSlot(n);
            } else if (e.click == ClickKind::RightClick) {
                closeFolderRings(0);
                showSlotMenu();
            }
        }
    } else if (e.kind == UiEventKind::MenuEvent) {
        closeFolderRings(0);
        if (!runTrayCommand(e.menuId))
            runSlotCommand(e.menuId);
    } else if (e.kind == UiEventKind::DropEvent) {
        if (item) {
            dropOnPath(item->path, item->isFolder, e.paths);
        } else {
            closeFolderRings(0);
            dropOnSlot(e.control, e.paths);
        }
    } else if (e.kind == UiEventKind::SlotDragEvent) {
        // Only onto a slot of the ring that still stands at the pointer.
        if (revealedFlag == 1 && !item) {
            closeFolderRings(0);
            swapSlots(e.control, e.target);
        }
    } else if (e.kind == UiEventKind::TrayIconEvent) {
        closeFolderRings(0);
        showTrayMenu(e.x, e.y);
    }
    if (returnTo && menuChoice)
        restoreForeground(*returnTo);

    // Explorer restarted: its new notification area starts empty.
    if (trayRestarted())
        showTrayIcon();

    // New monitors: a waiting ring moves to the new hidden place at once, a
    // shown one when Ctrl is released.
    if (displayChanged() && revealedFlag == 0)
        hideRing();

    // Any non-zero state counts as held, the pressed-since-last-query bit too,
    // so a short tap between two passes still shows the ring for one pass.
    // The foreground is looked at once per hold, when the ring would show,
    // so idle passes cost no more.
    if (ctrlKeyState() != 0 && revealedFlag == 0) {
        if (heldOverFullScreen == 0 && !isFullScreenProgram(foregroundFacts())) {
            revealRing();
            revealedFlag = 1;
        } else {
            heldOverFullScreen = 1;
        }
    } else if (ctrlKeyState() == 0) {
        heldOverFullScreen = 0;
        if (revealedFlag == 1) {
            hideRing();
            revealedFlag = 0;
        }
    }

    if (revealedFlag == 1)
        followPointer();

    return e.kind != UiEventKind::CloseRequest && quitFlag == 0;
}

void mainLoop()
{
    while (mainLoopPass()) {
    }
}

void revealRing()
{
    const ScreenPoint pointer = cursorPos();
    const int side = ringSide();
    // Wholly on the pointer's monitor, so that every slot can be reached.
    const ScreenPoint corner = placeOnMonitor(static_cast<std::int64_t>(pointer.x) - ringCentre.x,
                                              static_cast<std::int64_t>(pointer.y) - ringCentre.y, side, side,
                                              monitorAt(pointer));
    // Windows made always-on-top since the last reveal stay below the ring.
    raiseWindow(RING_WINDOW);
    moveWindow(RING_WINDOW, corner.x, corner.y, side, side);
    startResting();
}

void hideRing()
{
    // The main ring shows alone at the next reveal.
    closeFolderRings(0);
    const ScreenPoint hidden = hiddenPosition();
    const int side = ringSide();
    moveWindow(RING_WINDOW, hidden.x, hidden.y, side, side);
}
