// The main loop with the Ctrl reveal.
#pragma once

constexpr int POLL_INTERVAL = 100; // milliseconds

extern int selectedSlot;
extern int revealedFlag;
extern int quitFlag;
// 1 while a Ctrl hold that began over a full-screen program lasts: the ring
// stays away until Ctrl is released.
extern int heldOverFullScreen;

// One pass; false once the loop is to end.
bool mainLoopPass();
void mainLoop();
void revealRing();
void hideRing();
