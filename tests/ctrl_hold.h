// Holding Ctrl in the native tests: the ring comes once Ctrl has been held
// alone for the hold time on the double's clock.
#pragma once

#include "app/ctrl_alone.h"
#include "app/main_loop.h"
#include "platform/scripted_ui.h"
#include "ring/ring_reveal.h"

// Passes of the loop with Ctrl held alone until the hold is decided: the
// ring came, or stays away over a full-screen program. Ctrl stays held.
inline void holdCtrlUntilDecided()
{
    scriptedUi.ctrlStates.clear();
    scriptedUi.ctrlAfter = 1;
    for (int pass = 0; pass < 10 && (ctrlHold == CtrlHold::Up || ctrlHold == CtrlHold::Waiting); ++pass)
        mainLoopPass();
}

// Lets go of Ctrl for one pass: the ring goes, and the next hold is a new one.
inline void releaseCtrl()
{
    scriptedUi.ctrlStates.clear();
    scriptedUi.ctrlAfter = 0;
    mainLoopPass();
}
