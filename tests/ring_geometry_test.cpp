#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "ring/ring_geometry.h"

namespace {

struct RingCase {
    int programs;
    int radius;
    float angleStep;
    std::vector<ScreenPoint> corners;
};

TEST(RingGeometry, WorkedPositions)
{
    const RingCase cases[] = {
        {5, 100, 60.0f, {{100, 0}, {187, 50}, {187, 150}, {100, 200}, {13, 150}, {13, 50}}},
        {6, 110, 51.42857f, {{110, 0}, {196, 41}, {217, 134}, {158, 209}, {62, 209}, {3, 134}, {24, 41}}},
        {0, 64, 360.0f, {{64, 0}}},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.programs);
        const float step = angleStepFor(c.programs);
        EXPECT_FLOAT_EQ(step, c.angleStep);
        const ScreenPoint centre{c.radius + 32, c.radius + 32};
        ASSERT_EQ(c.corners.size(), static_cast<std::size_t>(c.programs) + 1);
        for (int i = 0; i <= c.programs; ++i) {
            const ScreenPoint p = slotPositionFor(i, step, c.radius, centre);
            EXPECT_EQ(p.x, c.corners[i].x) << "slot " << i;
            EXPECT_EQ(p.y, c.corners[i].y) << "slot " << i;
        }
    }
}

// The quotient is taken in double and rounded once to float. From 2^24 on a
// slot count is no longer exact as a float, and a float division gives
// another step (0x1.68p-16 for 2^24 + 1 slots).
TEST(RingGeometry, AngleStepIsTheSingleOfTheDoubleQuotient)
{
    struct {
        int programs;
        float step;
    } const cases[] = {
        {0, 360.0f},
        {2, 120.0f},
        {6, 0x1.9b6db6p+5f},
        {16777216, 0x1.67fffep-16f},
        {16777218, 0x1.67fffcp-16f},
        // The largest index does not wrap to a division by a negative count.
        {INT_MAX, 0x1.68p-23f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(angleStepFor(c.programs), c.step) << c.programs;
}

TEST(RingGeometry, RoundsToNearestWithHalvesToEven)
{
    struct {
        double value;
        int rounded;
    } const cases[] = {
        {86.6, 87},   {-68.58, -69}, {0.5, 0},    {1.5, 2},    {2.5, 2},   {-0.5, 0},
        {-1.5, -2},   {-2.5, -2},    {3.4999, 3}, {-3.5, -4},  {100.0, 100},
        {3e9, INT_MAX}, {-3e9, INT_MIN}, {2147483647.4, INT_MAX}, {-2147483648.0, INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

TEST(RingGeometry, PlacedWhollyOnTheMonitor)
{
    const ScreenRect primary{0, 0, 1920, 1080};
    const ScreenRect left{-1920, 0, 1920, 1080};
    const ScreenRect above{-1280, -1024, 1280, 1024};
    struct {
        const char* what;
        std::int64_t left, top;
        int side;
        ScreenRect monitor;
        ScreenPoint corner;
    } const cases[] = {
        {"middle: unchanged", 368, 268, 264, primary, {368, 268}},
        {"top-left corner", -127, -129, 264, primary, {0, 0}},
        {"bottom-right corner", 1783, 946, 264, primary, {1656, 816}},
        {"left edge", -122, 368, 264, primary, {0, 368}},
        {"right edge, just fits", 1656, 500, 264, primary, {1656, 500}},
        {"one pixel over the bottom", 700, 817, 264, primary, {700, 816}},
        {"right edge of a monitor left of the primary", -137, 368, 264, left, {-264, 368}},
        {"left edge of that monitor", -2000, 368, 264, left, {-1920, 368}},
        {"top-left of a monitor above and left", -1412, -1156, 264, above, {-1280, -1024}},
        {"bottom-right of that monitor", -133, -133, 264, above, {-264, -264}},
        {"larger than the monitor: centred", -100, -100, 1000, {0, 0, 800, 600}, {-100, -200}},
        {"larger along one axis only", -500, -700, 900, {-1024, -768, 1024, 768}, {-900, -834}},
        {"odd difference", 0, 0, 1000, {0, 0, 801, 601}, {-99, -199}},
        {"far outside the int range", -5000000000, 5000000000, 264, primary, {0, 816}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenPoint p = placeOnMonitor(c.left, c.top, c.side, c.side, c.monitor);
        EXPECT_EQ(p.x, c.corner.x);
        EXPECT_EQ(p.y, c.corner.y);
    }
}

TEST(RingGeometry, HiddenAboveTheWholeVirtualScreen)
{
    struct {
        const char* what;
        ScreenRect screen;
        int side;
        ScreenPoint corner;
    } const cases[] = {
        {"one monitor at the origin", {0, 0, 1920, 1080}, 264, {0, -264}},
        {"a monitor left of the primary", {-1920, 0, 3840, 1080}, 264, {-1920, -264}},
        {"a monitor above and left", {-1280, -1024, 3200, 2104}, 284, {-1280, -1308}},
        {"the smallest ring", {0, 0, 800, 600}, 192, {0, -192}},
        {"a huge ring stops at the int range", {0, -100, 1920, 1180}, INT_MAX, {0, INT_MIN}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenPoint p = hiddenPositionFor(c.screen, c.side);
        EXPECT_EQ(p.x, c.corner.x);
        EXPECT_EQ(p.y, c.corner.y);
    }
}

TEST(RingGeometry, HugeRadiusClampsInsteadOfWrapping)
{
    // Slot 3 of six lies at the bottom: centre y + radius is beyond the int range.
    const ScreenPoint low = slotPositionFor(3, 60.0f, INT_MAX, {INT_MAX, INT_MAX});
    EXPECT_EQ(low.y, INT_MAX);
    // Slot 0 lies at the top: centre y - radius - 32 is below it.
    const ScreenPoint high = slotPositionFor(0, 60.0f, INT_MAX, {INT_MIN, INT_MIN});
    EXPECT_EQ(high.x, INT_MIN);
    EXPECT_EQ(high.y, INT_MIN);
    EXPECT_EQ(clampToInt(static_cast<std::int64_t>(INT_MAX) + 1), INT_MAX);
    EXPECT_EQ(clampToInt(static_cast<std::int64_t>(INT_MIN) - 1), INT_MIN);
    EXPECT_EQ(clampToInt(-5), -5);
}

} // namespace
