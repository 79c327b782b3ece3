#include "common/tick.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<TickSource*> g_source{nullptr};

int32_t SystemTick() { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(MonotonicClockMs()))); }
}  // namespace

int64_t MonotonicClockNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t MonotonicClockMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int32_t TickNow() {
    TickSource* source = g_source.load(std::memory_order_acquire);
    return source ? source->Now() : SystemTick();
}

void SetTickSource(TickSource* source) { g_source.store(source, std::memory_order_release); }
