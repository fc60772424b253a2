// Where the slot buttons stand on the ring.
#pragma once

#include <cstdint>

#include "platform/ui.h"

// The single-precision number nearest to pi / 180.
constexpr float DEG_TO_RAD = 0.0174532924f;

// 360 / (programs + 1), divided in double precision, rounded to single.
float angleStepFor(int programs);
// Top-left corner of slot i's button in the ring window's inner coordinates.
ScreenPoint slotPositionFor(int i, float angleStep, int radius, ScreenPoint centre);
// Top-left corner of a width x height window whose top-left corner would be
// (left, top), moved the least distance that puts it wholly on the monitor;
// along an axis where the window is larger than the monitor it is centred on
// the monitor instead.
ScreenPoint placeOnMonitor(std::int64_t left, std::int64_t top, int width, int height, ScreenRect monitor);
// Top-left corner of a ring window of the given side waiting out of sight:
// above the whole virtual screen, at its left edge, so that no monitor shows
// it; with one monitor at the origin this is (0, -side).
ScreenPoint hiddenPositionFor(ScreenRect virtualScreen, int side);
// Nearest integer, halves to even.
int roundHalfEven(double value);
// The value, or the nearest end of the int range: sizes and positions from
// a hand-edited radius must not wrap.
int clampToInt(std::int64_t value);
