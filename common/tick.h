#pragma once
// The millisecond tick counter. It is a signed 32-bit count that wraps after
// 24.8 days, so deadlines are compared through TickPassed, never with ">".
#include <cstdint>

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual int32_t Now() = 0;
};

// CLOCK_MONOTONIC in milliseconds, or the source installed for tests.
int32_t TickNow();

// Installs a replacement tick source (tests); nullptr restores the system clock.
void SetTickSource(TickSource* source);

// True when `now` lies after `deadline`, correct across the 2^31 wrap as long as
// the two are less than 24.8 days apart.
inline bool TickPassed(int32_t now, int32_t deadline) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(deadline)) > 0;
}

// Wrap-safe elapsed time from `start` to `now`.
inline int32_t TickElapsed(int32_t now, int32_t start) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
}

// Wrap-safe "start + duration".
inline int32_t TickAdd(int32_t start, int32_t duration) {
    return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(duration));
}

// CLOCK_MONOTONIC itself, never the installed source: the socket keeper
// stamps arrivals with it in another process, and bounds on real sockets
// and files are kept in real time.
int64_t MonotonicClockNs();
int64_t MonotonicClockMs();
