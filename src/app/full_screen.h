// Whether the foreground window is a full-screen program (a game, a slide
// show, a video), over which the ring stays away.
#pragma once

#include "platform/ui.h"

// A full-screen program's window covers its whole monitor and is neither
// maximised nor captioned: a maximised window reaches past its monitor by its
// frame, and covers it too when the taskbar hides itself, yet it is ordinary
// work. No window, the desktop, the shell and this program never count.
bool isFullScreenProgram(const ForegroundFacts& facts);
