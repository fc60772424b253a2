// The main loop: events, commands and the Ctrl reveal.
#pragma once

constexpr int POLL_INTERVAL = 100; // milliseconds

// The slot last clicked (-1 after a click beside the slots); the slot menu's
// commands run on it.
extern int selectedSlot;
// Set once the program is to end: a command said so, or Windows asked this
// program alone to close.
extern int quitFlag;

// One pass; false once the loop is to end.
bool mainLoopPass();
void mainLoop();
