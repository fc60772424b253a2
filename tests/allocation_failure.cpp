// Replaces the global operator new and delete for the whole test program.
#include "allocation_failure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> remaining{-1}; // below 0: no failures
std::atomic<bool> anyFailed{false};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> failingSize{static_cast<std::size_t>(-1)};

void* take(std::size_t size) noexcept
{
    std::size_t seen = largest.load();
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
    if (size > failingSize) {
        anyFailed = true;
        return nullptr;
    }
    long left = remaining.load();
    while (left >= 0) {
        if (left == 0) {
            anyFailed = true;
            return nullptr;
        }
        if (remaining.compare_exchange_weak(left, left - 1))
            break;
    }
    return std::malloc(size ? size : 1);
}

void* takeOrThrow(std::size_t size)
{
    void* p = take(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

namespace allocation {

void failAfter(long allowed)
{
    anyFailed = false;
    remaining = allowed;
}

void failAbove(std::size_t size)
{
    anyFailed = false;
    failingSize = size;
}

bool stop()
{
    remaining = -1;
    failingSize = static_cast<std::size_t>(-1);
    return anyFailed.exchange(false);
}

std::size_t takeLargest() { return largest.exchange(0); }

} // namespace allocation

void* operator new(std::size_t size) { return takeOrThrow(size); }
void* operator new[](std::size_t size) { return takeOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
