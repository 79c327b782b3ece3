#pragma once
// How a run probes, decided once at its start from what the user asked for;
// the steps read this instead of asking the settings again.
#include <cstdint>

#include "common/settings.h"

// The server watch sends an echo this often (and so never more than ten a second).
constexpr int32_t kQuickEchoMs = 100;

struct RunPolicy {
    // Quick: a watch probes the server across the stages, every echo's answer
    // ends the wait at once, and a magic packet is due every retry period.
    bool quick = false;
    int32_t watchEchoMs = 0;  // the watch's echo interval; 0 without a watch
    // The default run: the woken host's link is watched between echoes, and
    // in the server stage its signs of life bring echoes forward (no wait
    // ends for them).
    bool watchesLife = true;
};

inline RunPolicy PolicyOf(const Settings& s) {
    RunPolicy policy;
    policy.quick = s.quickMode != 0;
    policy.watchEchoMs = policy.quick ? kQuickEchoMs : 0;
    policy.watchesLife = !policy.quick;
    return policy;
}
