#include "ring/ring_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
