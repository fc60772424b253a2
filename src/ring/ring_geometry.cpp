#include "ring/ring_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

int clampToInt(std::int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

float angleStepFor(int programs)
{
    // programs + 1 in double: the highest index may be INT_MAX.
    return static_cast<float>(360.0 / (static_cast<double>(programs) + 1.0));
}

int roundHalfEven(double value)
{
    // nearbyint follows the default rounding mode: nearest, ties to even.
    const double rounded = std::nearbyint(value);
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

ScreenPoint slotPositionFor(int i, float angleStep, int radius, ScreenPoint centre)
{
    // The step and the factor are single precision; their product is taken in double.
    const double a = (static_cast<double>(angleStep) * static_cast<double>(DEG_TO_RAD)) * i;
    const std::int64_t dx = roundHalfEven(std::sin(a) * radius);
    const std::int64_t dy = roundHalfEven(-std::cos(a) * radius);
    const std::int64_t half = FACE_SIZE / 2;
    return {clampToInt(centre.x + dx - half), clampToInt(centre.y + dy - half)};
}

namespace {

std::int64_t placeAlong(std::int64_t start, std::int64_t size, std::int64_t monitorStart, std::int64_t monitorSize)
{
    if (size > monitorSize)
        return monitorStart + (monitorSize - size) / 2;
    return std::clamp(start, monitorStart, monitorStart + monitorSize - size);
}

} // namespace

ScreenPoint placeOnMonitor(std::int64_t left, std::int64_t top, int width, int height, ScreenRect monitor)
{
    return {clampToInt(placeAlong(left, width, monitor.left, monitor.width)),
            clampToInt(placeAlong(top, height, monitor.top, monitor.height))};
}

ScreenPoint hiddenPositionFor(ScreenRect virtualScreen, int side)
{
    return {virtualScreen.left, clampToInt(static_cast<std::int64_t>(virtualScreen.top) - side)};
}

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEGREE = PI / 180.0;
// From the centre of one slot of a fan to the next one's, at the least.
constexpr int PITCH = FACE_SIZE + FAN_GAP;
// Up to this many slots stand on one arc of at most 75 degrees either side,
// a row further out than the first where they need it.
constexpr int ONE_ARC = 8;
constexpr double ONE_ARC_HALF = 75.0 * DEGREE;
// A fan blocked in its own direction turns by this much at a time, either way.
constexpr double TURN = 15.0 * DEGREE;
constexpr int TURNS = 12;
// A fan keeps outside the rings below it when that costs at most this many rows more.
constexpr int SPARE_ROWS = 2;

struct Spot {
    int row = 0;
    double offset = 0.0; // from the fan's direction, clockwise
    ScreenPoint corner;
};

// What a fan must fit into.
struct Room {
    ScreenPoint origin;
    std::vector<ScreenPoint> taken; // the slots below that lie near the monitor
    const std::vector<RingOnScreen>* below = nullptr;
    ScreenRect monitor;
    double farthest = 0.0; // from the origin to the monitor's farthest corner
};

bool fits(const Room& room, ScreenPoint corner, bool outside)
{
    const std::int64_t x = corner.x;
    const std::int64_t y = corner.y;
    const ScreenRect& m = room.monitor;
    if (x < m.left || y < m.top || x + FACE_SIZE > static_cast<std::int64_t>(m.left) + m.width ||
        y + FACE_SIZE > static_cast<std::int64_t>(m.top) + m.height)
        return false;
    // Squares, not the round faces: a skin may fill its slots to the corners,
    // and the slots are square windows.
    for (const ScreenPoint& s : room.taken)
        if (std::abs(x - s.x) < PITCH && std::abs(y - s.y) < PITCH)
            return false;
    if (outside)
        for (const RingOnScreen& ring : *room.below) {
            const double dx = static_cast<double>(x + FACE_SIZE / 2 - ring.centre.x);
            const double dy = static_cast<double>(y + FACE_SIZE / 2 - ring.centre.y);
            const double clear = static_cast<double>(ring.reach) + PITCH;
            if (dx * dx + dy * dy < clear * clear)
                return false;
        }
    return true;
}

ScreenPoint cornerAt(ScreenPoint origin, double radius, double angle)
{
    const std::int64_t dx = roundHalfEven(std::sin(angle) * radius);
    const std::int64_t dy = roundHalfEven(-std::cos(angle) * radius);
    return {clampToInt(origin.x + dx - FACE_SIZE / 2), clampToInt(origin.y + dy - FACE_SIZE / 2)};
}

double widest(const std::vector<Spot>& spots)
{
    double w = 0.0;
    for (const Spot& s : spots)
        w = std::max(w, std::abs(s.offset));
    return w;
}

// Up to `count` spots in rows 0 to lastRow, each row filled from the
// direction outward, at most `half` either side of it. Fewer when they do
// not fit.
std::vector<Spot> fill(const Room& room, std::size_t count, double direction, double half, bool outside,
                       double firstRadius, int lastRow)
{
    std::vector<Spot> spots;
    double radius = firstRadius;
    for (int row = 0; row <= lastRow && spots.size() < count && radius - FACE_SIZE <= room.farthest;
         ++row, radius += PITCH) {
        const double step = 2.0 * std::asin(PITCH / 2.0 / radius);
        // Around the whole circle the two ends meet behind the fan.
        const double limit = half >= PI ? PI - step / 2.0 : half;
        const std::size_t wanted = count - spots.size();
        // A spot on the direction itself, or the two halfway beside it:
        // whichever holds more of this row (an odd or an even number). A
        // row is one unbroken arc: each side ends at its first spot that
        // does not fit.
        std::vector<Spot> best;
        for (const double shift : {0.0, 0.5}) {
            std::vector<Spot> found;
            bool open[2] = {true, true};
            for (int j = 0; found.size() < wanted && (open[0] || open[1]); ++j)
                for (int side = 0; side < 2; ++side) {
                    const double offset = (side == 0 ? 1 : -1) * (j + shift) * step;
                    if (!open[side] || found.size() == wanted || (j + shift == 0.0 && side == 1))
                        continue;
                    const ScreenPoint corner = cornerAt(room.origin, radius, direction + offset);
                    if (std::abs(offset) <= limit + 1e-9 && fits(room, corner, outside))
                        found.push_back({row, offset, corner});
                    else if (j + shift == 0.0)
                        open[0] = open[1] = false;
                    else
                        open[side] = false;
                }
            if (found.size() > best.size() || (found.size() == best.size() && widest(found) < widest(best)))
                best = std::move(found);
        }
        spots.insert(spots.end(), best.begin(), best.end());
    }
    return spots;
}

// The fan that needs the fewest rows, turned the least from its direction;
// empty when no turn holds `count` within lastRow.
std::vector<Spot> bestTurn(const Room& room, std::size_t count, double direction, bool outside, double firstRadius,
                           int lastRow)
{
    std::vector<Spot> chosen;
    for (int t = 0; t < 2 * TURNS; ++t) {
        // 0, +1, -1, +2, -2, ..., +TURNS: a half turn once.
        const int turn = t % 2 == 1 ? (t + 1) / 2 : -(t / 2);
        std::vector<Spot> spots = fill(room, count, direction + turn * TURN, PI / 2.0, outside, firstRadius, lastRow);
        if (spots.size() == count) {
            lastRow = spots.back().row - 1; // only fewer rows are better
            chosen = std::move(spots);
        }
    }
    return chosen;
}

} // namespace

Fan fanOut(int count, ScreenPoint origin, ScreenPoint from, const std::vector<RingOnScreen>& below, ScreenRect monitor)
{
    if (count <= 0)
        return {};
    Room room;
    room.origin = origin;
    room.below = &below;
    room.monitor = monitor;
    // Only slots that reach onto the monitor can be in the way, each once.
    for (const RingOnScreen& ring : below)
        for (const ScreenPoint& s : ring.slots)
            if (static_cast<std::int64_t>(s.x) + FACE_SIZE > monitor.left &&
                static_cast<std::int64_t>(s.y) + FACE_SIZE > monitor.top &&
                s.x < static_cast<std::int64_t>(monitor.left) + monitor.width &&
                s.y < static_cast<std::int64_t>(monitor.top) + monitor.height)
                room.taken.push_back(s);
    std::sort(room.taken.begin(), room.taken.end(),
              [](ScreenPoint a, ScreenPoint b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    room.taken.erase(std::unique(room.taken.begin(), room.taken.end(),
                                 [](ScreenPoint a, ScreenPoint b) { return a.x == b.x && a.y == b.y; }),
                     room.taken.end());
    const std::int64_t left = monitor.left;
    const std::int64_t top = monitor.top;
    for (const std::int64_t x : {left, left + monitor.width})
        for (const std::int64_t y : {top, top + monitor.height})
            room.farthest = std::max(room.farthest, std::hypot(static_cast<double>(x - origin.x),
                                                               static_cast<double>(y - origin.y)));

    const std::int64_t awayX = static_cast<std::int64_t>(origin.x) - from.x;
    const std::int64_t awayY = static_cast<std::int64_t>(origin.y) - from.y;
    // Clockwise from straight up, as the slots of a ring are counted.
    const double direction =
        awayX == 0 && awayY == 0 ? 0.0 : std::atan2(static_cast<double>(awayX), -static_cast<double>(awayY));
    const double firstRadius =
        count > 1 && count <= ONE_ARC
            ? std::max<double>(FAN_FIRST_ROW, std::ceil(PITCH / 2.0 / std::sin(ONE_ARC_HALF / (count - 1))))
            : FAN_FIRST_ROW;
    const std::size_t wanted = static_cast<std::size_t>(count);

    std::vector<Spot> spots = bestTurn(room, wanted, direction, false, firstRadius, std::numeric_limits<int>::max());
    if (!spots.empty()) {
        std::vector<Spot> outside = bestTurn(room, wanted, direction, true, firstRadius, spots.back().row + SPARE_ROWS);
        if (!outside.empty())
            spots = std::move(outside);
    } else {
        spots = fill(room, wanted, direction, PI, false, firstRadius, std::numeric_limits<int>::max());
        if (spots.size() < wanted)
            return {};
    }
    // Row by row from the folder slot outward, each clockwise.
    std::sort(spots.begin(), spots.end(),
              [](const Spot& a, const Spot& b) { return a.row != b.row ? a.row < b.row : a.offset < b.offset; });
    Fan fan;
    for (const Spot& s : spots)
        fan.slots.push_back(s.corner);
    fan.reach = static_cast<int>(firstRadius) + PITCH * spots.back().row;
    return fan;
}
