#pragma once
// The one record shared between the check cycle and the ping worker. The worker
// writes only `result` (and `icmpUnavailable`); the main thread polls them
// without a lock, so both are atomics.
#include <atomic>
#include <cstdint>

struct PingRequest {
    uint32_t address = 0;  // network byte order: first dotted field in the lowest byte
    int32_t timeoutMs = 400;
    std::atomic<int32_t> result{0};  // 0 none yet, >0 round trip ms, -1 bad reply, -2 no reply
    // Set by the worker when neither a datagram nor a raw ICMP socket could be opened.
    std::atomic<int32_t> icmpUnavailable{0};
};
