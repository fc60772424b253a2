#include "app/main_loop.h"

#include <optional>
#include <utility>

#include "app/ctrl_alone.h"
#include "commands/drop.h"
#include "commands/launch.h"
#include "commands/slot_menu.h"
#include "commands/swap.h"
#include "commands/tray_menu.h"
#include "platform/ui.h"
#include "ring/folder_ring.h"
#include "ring/ring_reveal.h"
#include "store/slot_table.h"

int selectedSlot = 0;
int quitFlag = 0;

bool mainLoopPass()
{
    // While the ring is shown, a rest that has begun ends the wait early.
    // While Ctrl is held alone the wait ends when the ring is due.
    const UiEvent e = waitEvent(ctrlWait(revealedFlag == 1 ? nextWait(POLL_INTERVAL) : POLL_INTERVAL));

    // A start that has settled without taking the foreground gives the
    // keyboard back before anything else happens.
    settleStart();

    // The menu of the previous pass (a slot's or the icon's) has closed. Its
    // choice, if one was made, is this event: the keyboard goes back once the
    // command has run, otherwise before anything else happens (a started
    // program comes after).
    const std::optional<ForegroundHandle> returnTo = std::exchange(menuForeground, std::nullopt);
    const bool menuChoice = e.kind == UiEventKind::MenuEvent;
    // A left click on a slot or an entry made velquor the foreground as part
    // of the click, before any look at the disk; what it starts keeps it, and
    // the window the user had (before the menu, if one was open) gets it back
    // if nothing comes of it.
    const bool clickHolds = e.kind == UiEventKind::ControlEvent && e.click == ClickKind::LeftClick && e.foregroundFrom;
    if (clickHolds)
        holdForegroundFrom(returnTo ? *returnTo : *e.foregroundFrom);
    else if (returnTo && !menuChoice)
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
                launchEntry(item->path, item->isFolder);
            else if (clickHolds)
                giveBackForeground(); // an entry of a ring that has closed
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
        if (!runTrayCommand(e.menuId) && runSlotCommand(e.menuId, selectedSlot) == CommandResult::Quit)
            quitFlag = 1;
    } else if (e.kind == UiEventKind::DropEvent) {
        if (item) {
            dropOnEntry(item->path, item->isFolder, e.paths);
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
    // A failed add is tried again only while Ctrl is up: a busy Explorer may
    // keep the add waiting for seconds, and never holds up the ring.
    else if (ctrlHold == CtrlHold::Up)
        retryTrayIcon();

    // New monitors: a waiting ring moves to the new hidden place at once, a
    // shown one when Ctrl is released.
    if (displayChanged() && revealedFlag == 0)
        hideRing();

    // A command's input (a click in a menu or a box of ours) is not Ctrl's.
    pollCtrl(e.kind != UiEventKind::Nothing);

    if (revealedFlag == 1)
        followPointer();

    return e.kind != UiEventKind::CloseRequest && quitFlag == 0;
}

void mainLoop()
{
    while (mainLoopPass()) {
    }
}
