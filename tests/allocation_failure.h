// Injected allocation failure for the native tests: operator new, and with it
// libpng and zlib, which the program lets allocate through it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

namespace allocation {

// From now on the first `allowed` allocations succeed and every later one fails.
void failAfter(long allowed);
// From now on every allocation larger than `size` fails.
void failAbove(std::size_t size);
// Ends the failures; true when at least one allocation failed.
bool stop();
// The largest single allocation asked for since the last call.
std::size_t takeLargest();

// Runs attempt() with allocation failing after 0, 1, 2, ... allocations until
// it runs through without a failure, and hands every result to check(result,
// failed), called with allocation working again.
template <class Attempt, class Check>
void sweep(Attempt attempt, Check check)
{
    for (long allowed = 0;; ++allowed) {
        failAfter(allowed);
        auto result = attempt();
        const bool failed = stop();
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
        check(result, failed);
        if (!failed || ::testing::Test::HasFatalFailure() || allowed > 100000)
            return;
    }
}

} // namespace allocation
