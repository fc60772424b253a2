// Where the ring window stands: centred on the pointer, or waiting out of
// sight above the screen.
#pragma once

// 1 while the ring window stands at the pointer, 0 while it waits out of sight.
extern int revealedFlag;

// Moves the ring window so that its centre lies on the pointer, wholly on the
// pointer's monitor, above every other always-on-top window.
void revealRing();
// Moves the ring window back out of sight; its folder rings close.
void hideRing();
