#include "ring/ring_reveal.h"

#include <cstdint>

#include "platform/ui.h"
#include "ring/folder_ring.h"
#include "ring/ring_geometry.h"
#include "ring/ring_window.h"

int revealedFlag = 0;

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
    revealedFlag = 1;
}

void hideRing()
{
    // The main ring shows alone at the next reveal.
    closeFolderRings(0);
    const ScreenPoint hidden = hiddenPosition();
    const int side = ringSide();
    moveWindow(RING_WINDOW, hidden.x, hidden.y, side, side);
    revealedFlag = 0;
}
