/*
 * Stateless rules turn probe results into a match flag, a step state and LED, or a retry decision.
 */
#include "sequence/server_verdicts.h"

#include <cstring>

#include "common/hex_text.h"
#include "sequence/gadgets.h"

int SameMac(const QString& first, const QString& second) {
    unsigned char a[6] = {};
    unsigned char b[6] = {};
    // Both texts must yield all six pairs before the bytes are compared, so two empty texts give 0
    // although the zeroed buffers would be equal.
    if (ScanHexPairs(first, a, 6) != 6 || ScanHexPairs(second, b, 6) != 6) return 0;
    return std::memcmp(a, b, sizeof a) == 0 ? 1 : 0;
}

ServiceVerdict JudgeService(int32_t rttMs, ServiceAnswer answer, bool deadlinePassed) {
    ServiceVerdict verdict;
    if (answer == ServiceAccepted) {
        verdict.state = StepPassed;
        verdict.led = LedGreen;
        return verdict;
    }
    // Up but not serving: the echo came back, or the port said no.
    const bool up = rttMs > 0 || answer == ServiceRefused;
    // An rttMs of 0 alone does not count as up, so led stays -1 until the deadline turns it red.
    if (up) verdict.led = LedYellow;
    if (deadlinePassed) {
        verdict.state = StepFailed;
        if (!up) verdict.led = LedRed;
    }
    return verdict;
}

bool RetryService(ServiceAnswer answer) {
    return answer == ServiceRefused || answer == ServiceUnreachable || answer == ServiceFailed;
}
