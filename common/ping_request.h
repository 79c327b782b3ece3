#pragma once
// The one record shared between the check cycle and a ping worker. The worker
// writes only the atomics (`result`, the answer's MACs, `icmpUnavailable`),
// which the main thread polls without a lock; the main thread writes the rest
// before the worker starts, and `stop` while it runs.
#include <atomic>
#include <cstdint>

#include "common/ip_address.h"
#include "common/mac_text.h"

struct PingRequest {
    // The host to ask; a worker takes only IPv4 and refuses any other.
    IpAddress address;
    int32_t timeoutMs = 400;
    // 0: one echo, waited for at most timeoutMs. Above 0 (quick): an echo every
    // repeatMs, each waited for at most timeoutMs, until one is answered or
    // `stop` is set.
    int32_t repeatMs = 0;
    // 1: the worker wakes the main thread (WakeMainThread) when it has written
    // its outcome and again when it ends.
    int32_t wakeMain = 0;
    // The woken MAC, for echoes to the server: with the capability its link
    // is watched and asked (see LinkWatch). None unless IsDevice().
    MacAddress mac;
    std::atomic<int32_t> stop{0};
    // The Ethernet source of the answer, when the link was watched: the MAC
    // in the low 48 bits and bit 48 set; 0 when not known. Written before
    // `result`.
    std::atomic<uint64_t> replyMac{0};
    // In the same form: a MAC other than the woken one that answered ARP for
    // the server's address on the watched link; 0 when none did.
    std::atomic<uint64_t> arpOtherMac{0};
    std::atomic<int32_t> result{0};  // 0 none yet, >0 round trip ms, -1 bad reply, -2 no reply
    // Set by the worker when neither a datagram nor a raw ICMP socket could be opened.
    std::atomic<int32_t> icmpUnavailable{0};
};

// Signs of life of a waking host between the echoes of the default run: any
// frame from the woken MAC on the server's link, and a reply to one of its
// echoes that came after the echo's time-out. The watcher counts them in
// `signs` and wakes the main thread at each; it ends once `stop` is set.
struct LifeRequest {
    IpAddress address;
    MacAddress mac;
    std::atomic<int32_t> stop{0};
    std::atomic<int32_t> signs{0};
};
