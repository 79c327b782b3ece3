/*
 * Gives a millisecond count from the monotonic clock, or from a substitute source while one is
 * set.
 */
#include "common/tick.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<TickSource*> g_source{nullptr};

int32_t SystemTick() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Only the low 32 bits are kept, so the count wraps about every 49.7 days.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}
}  // namespace

int32_t TickNow() {
    TickSource* source = g_source.load(std::memory_order_acquire);
    return source ? source->Now() : SystemTick();
}

void SetTickSource(TickSource* source) { g_source.store(source, std::memory_order_release); }
