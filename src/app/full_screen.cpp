#include "app/full_screen.h"

#include <cstdint>

namespace {

std::int64_t rightOf(const ScreenRect& r) { return static_cast<std::int64_t>(r.left) + r.width; }
std::int64_t bottomOf(const ScreenRect& r) { return static_cast<std::int64_t>(r.top) + r.height; }

bool covers(const ScreenRect& outer, const ScreenRect& inner)
{
    return inner.width > 0 && inner.height > 0 && outer.left <= inner.left && outer.top <= inner.top &&
           rightOf(outer) >= rightOf(inner) && bottomOf(outer) >= bottomOf(inner);
}

} // namespace

bool isFullScreenProgram(const ForegroundFacts& facts)
{
    if (!facts.exists || facts.shell || facts.own || facts.zoomed || facts.captioned)
        return false;
    return covers(facts.window, facts.monitor);
}
