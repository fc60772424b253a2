#include "app/ctrl_alone.h"

#include <algorithm>
#include <vector>

#include "app/full_screen.h"
#include "app/main_loop.h"
#include "platform/ui.h"
#include "ring/folder_ring.h"
#include "ring/ring_reveal.h"

CtrlHold ctrlHold = CtrlHold::Up;

namespace {

std::uint64_t revealAt = 0;  // when a waiting hold brings the ring
std::uint64_t upSeenAt = 0;  // the latest pass that saw every Ctrl key up; 0 none
bool watching = false;

void endWatch()
{
    if (watching)
        stopInputWatch();
    watching = false;
}

// The press lies after the last pass that saw Ctrl up and no later than now.
// The session's last input is the press itself unless more came after it
// (the pointer moved), which only makes the wait longer; the cap keeps the
// ring within HOLD_LATEST of the earliest moment the press can have been,
// and never sooner than the hold's shortest time after the latest one.
void beginHold(std::uint64_t now)
{
    std::uint64_t pressed = now;
    revealAt = now + HOLD_TIME;
    if (upSeenAt != 0) {
        const std::uint64_t last = lastInputTick();
        if (last > upSeenAt && last <= now)
            pressed = last;
        const std::uint64_t cap = std::max(upSeenAt + HOLD_LATEST, now + (HOLD_LATEST - POLL_INTERVAL));
        revealAt = std::min(pressed + HOLD_TIME, cap);
    }
    watching = true;
    // A key held before Ctrl (Shift first) makes Ctrl part of a combination.
    ctrlHold = startInputWatch() ? CtrlHold::Waiting : CtrlHold::Used;
}

// Any key, wheel turn or button press means Ctrl is used with it; only a
// press on a slot of the shown ring is the ring's own.
bool usedWith(const std::vector<OtherInput>& input)
{
    for (const OtherInput& other : input) {
        const bool onSlot = other.kind == OtherInputKind::Button && ctrlHold == CtrlHold::Revealed &&
                            controlAt(other.pointer) != NO_CONTROL;
        if (!onSlot)
            return true;
    }
    return false;
}

} // namespace

void resetCtrlHold()
{
    endWatch();
    ctrlHold = CtrlHold::Up;
    revealAt = 0;
    upSeenAt = 0;
}

void pollCtrl(bool commandRan)
{
    const std::uint64_t now = tickCount();
    if (!ctrlKeyDown()) {
        endWatch();
        if (revealedFlag == 1)
            hideRing();
        ctrlHold = CtrlHold::Up;
        upSeenAt = now;
        return;
    }
    if (ctrlHold == CtrlHold::Up)
        beginHold(now);
    if (ctrlHold == CtrlHold::Waiting || ctrlHold == CtrlHold::Revealed) {
        const std::vector<OtherInput> input = takeOtherInput();
        // A command put the ring away (a copy into a folder): it was used.
        const bool putAway = ctrlHold == CtrlHold::Revealed && revealedFlag == 0;
        if (putAway || (!commandRan && usedWith(input))) {
            if (revealedFlag == 1)
                hideRing();
            endWatch();
            ctrlHold = CtrlHold::Used;
        }
    }
    if (ctrlHold == CtrlHold::Waiting && now >= revealAt) {
        // The foreground is looked at once per hold, when the ring would come.
        if (isFullScreenProgram(foregroundFacts())) {
            endWatch();
            ctrlHold = CtrlHold::OverFullScreen;
        } else {
            revealRing();
            ctrlHold = CtrlHold::Revealed;
        }
    }
}

int ctrlWait(int wait)
{
    if (ctrlHold != CtrlHold::Waiting)
        return wait;
    const std::uint64_t now = tickCount();
    return revealAt <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(revealAt - now, wait));
}
