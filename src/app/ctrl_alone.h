// When the ring comes: a Ctrl key held on its own. Ctrl pressed together with
// anything else (a shortcut, AltGr, Ctrl+click, Ctrl+wheel) is another
// program's and never brings the ring.
#pragma once

#include <cstdint>

// How long Ctrl must be held alone before the ring comes, from the press. A
// shortcut's second key follows Ctrl well within 200 ms at ordinary speed;
// past 300 ms the ring would no longer feel immediate. 250 lies between,
// with room on both sides for the one pass it may take to see the press.
constexpr int HOLD_TIME = 250;
// The latest the ring comes after the press, however late the press was seen.
constexpr int HOLD_LATEST = 300;

enum class CtrlHold {
    Up,            // every Ctrl key is up
    Waiting,       // held alone, not yet for HOLD_TIME
    Revealed,      // held alone long enough: the ring came
    Used,          // used with something else: no ring until Ctrl is up
    OverFullScreen // held over a full-screen program: no ring until Ctrl is up
};
extern CtrlHold ctrlHold;

// Back to no hold, as at start: Ctrl held then is a new press.
void resetCtrlHold();
// One look at Ctrl and at what came besides it, in every pass of the loop.
// commandRan: the pass carried out an event; input during it (a click in a
// menu or a box of ours) belongs to the command, not to Ctrl.
void pollCtrl(bool commandRan);
// The longest the next wait may last, given the loop's own limit.
int ctrlWait(int wait);
