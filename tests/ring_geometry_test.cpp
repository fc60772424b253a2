#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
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

// ------------------------------------------------------------- fans ---
// The test's own arithmetic on the slots' squares: the slots are 64x64
// windows, and a skin may paint them to the corners, so two slots are apart
// only when their squares are; round faces apart are not enough.

struct Square {
    std::int64_t left, top;
};

bool overlap(Square a, Square b)
{
    return a.left < b.left + 64 && b.left < a.left + 64 && a.top < b.top + 64 && b.top < a.top + 64;
}

bool onMonitor(Square a, ScreenRect m)
{
    return a.left >= m.left && a.top >= m.top && a.left + 64 <= static_cast<std::int64_t>(m.left) + m.width &&
           a.top + 64 <= static_cast<std::int64_t>(m.top) + m.height;
}

// The main ring of programs + 1 slots revealed with its centre at the
// pointer, wholly on the monitor where it fits, as the reveal places it.
RingOnScreen mainRing(int programs, int radius, ScreenPoint pointer, ScreenRect monitor)
{
    const int side = 2 * radius + 64;
    const ScreenPoint corner = placeOnMonitor(static_cast<std::int64_t>(pointer.x) - radius - 32,
                                              static_cast<std::int64_t>(pointer.y) - radius - 32, side, side, monitor);
    RingOnScreen ring;
    ring.centre = {corner.x + radius + 32, corner.y + radius + 32};
    ring.reach = radius;
    const float step = angleStepFor(programs);
    for (int i = 0; i <= programs; ++i) {
        const ScreenPoint p = slotPositionFor(i, step, radius, {radius + 32, radius + 32});
        ring.slots.push_back({corner.x + p.x, corner.y + p.y});
    }
    return ring;
}

ScreenPoint centreOf(ScreenPoint corner) { return {corner.x + 32, corner.y + 32}; }

// Opens `counts.size()` rings one above the other, as resting on the folder
// slot `slot` of the main ring and then on entry `entry` of each ring does,
// and checks each against every ring below it and the monitor. The rings,
// the main ring first.
std::vector<RingOnScreen> openRings(const RingOnScreen& main, int slot, const std::vector<int>& counts, int entry,
                                    ScreenRect monitor)
{
    std::vector<RingOnScreen> rings{main};
    ScreenPoint folder = centreOf(main.slots[static_cast<std::size_t>(slot)]);
    for (const int count : counts) {
        const Fan fan = fanOut(count, folder, rings.back().centre, rings, monitor);
        EXPECT_EQ(fan.slots.size(), static_cast<std::size_t>(count)) << "level " << rings.size();
        if (fan.slots.size() != static_cast<std::size_t>(count))
            break;
        for (std::size_t i = 0; i < fan.slots.size(); ++i) {
            const Square a{fan.slots[i].x, fan.slots[i].y};
            EXPECT_TRUE(onMonitor(a, monitor)) << "level " << rings.size() << " slot " << i;
            for (std::size_t below = 0; below < rings.size(); ++below)
                for (std::size_t k = 0; k < rings[below].slots.size(); ++k)
                    EXPECT_FALSE(overlap(a, {rings[below].slots[k].x, rings[below].slots[k].y}))
                        << "level " << rings.size() << " slot " << i << " covers slot " << k << " of level " << below;
            // Neighbours of one ring keep apart too: their round faces do not touch.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_GE(std::hypot(fan.slots[i].x - fan.slots[j].x, fan.slots[i].y - fan.slots[j].y), 64.0)
                    << "level " << rings.size() << " slots " << j << " and " << i;
        }
        const std::size_t next = entry < 0 ? fan.slots.size() - 1 : std::min<std::size_t>(entry, fan.slots.size() - 1);
        RingOnScreen& ring = rings.emplace_back();
        ring.centre = folder;
        ring.reach = fan.reach;
        ring.slots = fan.slots;
        folder = centreOf(fan.slots[next]);
    }
    return rings;
}

struct FanCase {
    const char* what;
    int programs, radius, slot;
    ScreenPoint pointer;
    std::vector<int> counts; // one per level
    int entry;               // the entry each next ring opens from; -1: the last
    std::vector<std::vector<ScreenPoint>> corners;
};

TEST(FanGeometry, LayoutsWorkedByHand)
{
    const ScreenRect monitor{0, 0, 1920, 1080};
    // The default ring (six slots, radius 100) with its centre at (500, 400):
    // slot 3's centre is (500, 500), slot 2's (587, 450).
    const FanCase cases[] = {
        {"one entry: straight below the bottom slot, 102 pixels away", 5, 100, 3, {500, 400}, {1}, 0,
         {{{468, 570}}}},
        {"three: 41.33 degrees apart on the first row, clockwise", 5, 100, 3, {500, 400}, {3}, 0,
         {{{535, 545}, {468, 570}, {401, 545}}}},
        // One arc of 75 degrees either side: radius 36 / sin(12.5 degrees), 167.
        {"seven on one arc", 5, 100, 3, {500, 400}, {7}, 0,
         {{{629, 512}, {596, 576}, {538, 619}, {468, 635}, {398, 619}, {340, 576}, {307, 512}}}},
        // From slot 2 outward at 120 degrees; the second ring from the first
        // entry (687, 430), away from slot 2 at 101.3 degrees.
        {"a ring on a ring", 5, 100, 2, {500, 400}, {3, 1}, 0,
         {{{655, 398}, {643, 469}, {588, 515}}, {{755, 378}}}},
    };
    for (const FanCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<RingOnScreen> rings =
            openRings(mainRing(c.programs, c.radius, c.pointer, monitor), c.slot, c.counts, c.entry, monitor);
        ASSERT_EQ(rings.size(), c.corners.size() + 1);
        for (std::size_t level = 0; level < c.corners.size(); ++level) {
            ASSERT_EQ(rings[level + 1].slots.size(), c.corners[level].size());
            for (std::size_t i = 0; i < c.corners[level].size(); ++i) {
                EXPECT_EQ(rings[level + 1].slots[i].x, c.corners[level][i].x) << level << " " << i;
                EXPECT_EQ(rings[level + 1].slots[i].y, c.corners[level][i].y) << level << " " << i;
            }
        }
    }
}

TEST(FanGeometry, TurnedWhereTheScreenEnds)
{
    // The default ring in the bottom-right corner of a 1024x768 monitor: its
    // window at (760, 504), slot 2's centre at (979, 686). Outward is off the
    // screen and the ring's own hole is inside it: the entry stands straight
    // above the folder slot on the third row, clear of the ring.
    const ScreenRect monitor{0, 0, 1024, 768};
    const RingOnScreen main = mainRing(5, 100, {1023, 767}, monitor);
    ASSERT_EQ(main.centre.x, 892);
    ASSERT_EQ(main.centre.y, 636);
    const Fan fan = fanOut(1, {979, 686}, main.centre, {main}, monitor);
    ASSERT_EQ(fan.slots.size(), 1u);
    EXPECT_EQ(fan.slots[0].x, 947);
    EXPECT_EQ(fan.slots[0].y, 408);
    EXPECT_EQ(fan.reach, 246);
}

TEST(FanGeometry, NoSlotCoversARingBelowAndEveryOneIsOnTheMonitor)
{
    const ScreenRect primary{0, 0, 1920, 1080};
    const ScreenRect small{-1024, 200, 1024, 768}; // left of the primary, lower
    const struct {
        const char* what;
        int programs, radius;
    } mains[] = {
        {"default", 5, 100}, {"one slot", 0, 64}, {"three slots", 2, 64}, {"24 slots grown one by one", 23, 290},
        {"twelve crowded by hand", 11, 64}, {"six far apart", 5, 400},
    };
    for (const ScreenRect& monitor : {primary, small}) {
        const std::int64_t right = static_cast<std::int64_t>(monitor.left) + monitor.width - 1;
        const std::int64_t bottom = static_cast<std::int64_t>(monitor.top) + monitor.height - 1;
        const std::int64_t midX = monitor.left + monitor.width / 2;
        const std::int64_t midY = monitor.top + monitor.height / 2;
        const ScreenPoint places[] = {
            {static_cast<int>(midX), static_cast<int>(midY)},
            {monitor.left, static_cast<int>(midY)},
            {static_cast<int>(right), static_cast<int>(midY)},
            {static_cast<int>(midX), monitor.top},
            {static_cast<int>(midX), static_cast<int>(bottom)},
            {monitor.left, monitor.top},
            {static_cast<int>(right), monitor.top},
            {monitor.left, static_cast<int>(bottom)},
            {static_cast<int>(right), static_cast<int>(bottom)},
        };
        for (const auto& m : mains)
            for (const ScreenPoint pointer : places) {
                const RingOnScreen main = mainRing(m.programs, m.radius, pointer, monitor);
                // The top slot, one a quarter round and one half round.
                for (const int slot : {0, (m.programs + 1) / 4, (m.programs + 1) / 2})
                    for (int count = 1; count <= 24; ++count) {
                        SCOPED_TRACE(std::string(m.what) + " at " + std::to_string(pointer.x) + "," +
                                     std::to_string(pointer.y) + " slot " + std::to_string(slot) + " count " +
                                     std::to_string(count));
                        openRings(main, slot, {count}, 0, monitor);
                    }
            }
    }
}

TEST(FanGeometry, TwoAndFourLevelsKeepClearOfEachOther)
{
    const ScreenRect monitor{0, 0, 1920, 1080};
    const ScreenPoint places[] = {{960, 540}, {0, 540}, {1919, 540}, {960, 0}, {960, 1079},
                                  {0, 0},     {1919, 0}, {0, 1079},  {1919, 1079}};
    const struct {
        int programs, radius, slot;
    } mains[] = {{5, 100, 3}, {5, 100, 1}, {23, 290, 7}, {0, 64, 0}};
    const std::vector<int> levels[] = {{24, 24}, {7, 12}, {24, 24, 24, 24}, {3, 9, 5, 24}};
    for (const ScreenPoint pointer : places)
        for (const auto& m : mains)
            for (const std::vector<int>& counts : levels)
                for (const int entry : {0, 3, -1}) {
                    SCOPED_TRACE(std::to_string(pointer.x) + "," + std::to_string(pointer.y) + " ring of " +
                                 std::to_string(m.programs + 1) + " levels " + std::to_string(counts.size()) +
                                 " entry " + std::to_string(entry));
                    openRings(mainRing(m.programs, m.radius, pointer, monitor), m.slot, counts, entry, monitor);
                }
}

TEST(FanGeometry, NoRoomNoSlots)
{
    // A monitor barely larger than the ring has no room left for a fan.
    const ScreenRect monitor{0, 0, 300, 300};
    const RingOnScreen main = mainRing(5, 100, {150, 150}, monitor);
    EXPECT_TRUE(fanOut(24, centreOf(main.slots[3]), main.centre, {main}, monitor).slots.empty());
    EXPECT_TRUE(fanOut(0, centreOf(main.slots[3]), main.centre, {main}, monitor).slots.empty());
}

} // namespace
