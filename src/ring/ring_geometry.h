// Where the slot buttons stand on the ring.
#pragma once

#include <cstdint>
#include <vector>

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
// Room left between two neighbouring slots of a fan, and between a fan's
// slots and every slot of the rings below it, in pixels.
constexpr int FAN_GAP = 8;
// The innermost row of a fan around a folder slot: at this distance a slot
// clears the folder slot even diagonally (64 + FAN_GAP on both axes).
constexpr int FAN_FIRST_ROW = 102;

// A ring shown below a fan: the top-left corners of its slots on the screen,
// and the circle they stand around: a fan keeps outside that circle where
// it can, so that no slot seems to belong to the other ring.
struct RingOnScreen {
    ScreenPoint centre;
    std::int64_t reach = 0; // from the centre to the farthest slot centre
    std::vector<ScreenPoint> slots;
};

struct Fan {
    std::vector<ScreenPoint> slots; // top-left corners on the screen, in reading order
    int reach = 0;                  // the outermost row's radius
};

// `count` slots on arcs around the slot centred on `origin`, fanned out
// away from `from`: rows FAN_FIRST_ROW and then 64 + FAN_GAP pixels apart,
// each filled from the middle of its half circle outward; a few slots
// stand on one wider arc instead. Every slot lies wholly on `monitor` and
// no slot's square comes nearer than FAN_GAP to a slot of a ring in
// `below`. Where the screen's edge or the rings below leave no room there,
// the fan turns, fills gaps inside the rings below, or takes the whole
// circle. No slots when the monitor has no room for them.
Fan fanOut(int count, ScreenPoint origin, ScreenPoint from, const std::vector<RingOnScreen>& below, ScreenRect monitor);
// Nearest integer, halves to even.
int roundHalfEven(double value);
// The value, or the nearest end of the int range: sizes and positions from
// a hand-edited radius must not wrap.
int clampToInt(std::int64_t value);
