#include <gtest/gtest.h>

#include <climits>

#include "app/full_screen.h"

namespace {

ForegroundFacts window(ScreenRect rect, ScreenRect monitor)
{
    ForegroundFacts facts;
    facts.exists = true;
    facts.window = rect;
    facts.monitor = monitor;
    return facts;
}

TEST(FullScreen, OnlyAnUncaptionedUnmaximisedWindowCoveringItsMonitorCounts)
{
    const ScreenRect primary{0, 0, 1920, 1080};
    const ScreenRect left{-1920, -200, 1920, 1080};
    auto zoomed = [](ForegroundFacts f) { f.zoomed = true; return f; };
    auto captioned = [](ForegroundFacts f) { f.captioned = true; return f; };
    auto shell = [](ForegroundFacts f) { f.shell = true; return f; };
    auto own = [](ForegroundFacts f) { f.own = true; return f; };
    struct {
        const char* name;
        ForegroundFacts facts;
        bool fullScreen;
    } const cases[] = {
        {"borderless, exactly the monitor", window(primary, primary), true},
        {"borderless, past the monitor on every side", window({-10, -10, 1940, 1100}, primary), true},
        {"borderless over the whole virtual screen", window({-1920, -200, 3840, 1280}, left), true},
        {"borderless on a monitor at negative coordinates", window(left, left), true},
        {"one pixel short at the right", window({0, 0, 1919, 1080}, primary), false},
        {"one pixel short at the bottom", window({0, 0, 1920, 1079}, primary), false},
        {"starting one pixel in", window({1, 0, 1920, 1080}, primary), false},
        {"covering the primary, standing on the other", window(primary, left), false},
        {"maximised, reaching past by its frame", zoomed(captioned(window({-8, -8, 1936, 1096}, primary))), false},
        {"maximised without caption", zoomed(window({-8, -8, 1936, 1096}, primary)), false},
        {"captioned and covering", captioned(window({-8, -31, 1936, 1119}, primary)), false},
        {"the desktop or the shell", shell(window(primary, primary)), false},
        {"this program's own window", own(window(primary, primary)), false},
        {"no foreground window", ForegroundFacts{}, false},
        {"a monitor of no size", window(primary, {0, 0, 0, 0}), false},
        {"edges beyond the int range", window({1000, 1000, INT_MAX, INT_MAX}, {1000, 1000, 1920, 1080}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isFullScreenProgram(c.facts), c.fullScreen);
    }
}

} // namespace
