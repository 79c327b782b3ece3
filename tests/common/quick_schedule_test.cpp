#include "common/quick_schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int64_t kMs = 1000000;

struct Frame {
    int64_t atMs;
    QuickLinkFacts facts;
};

QuickLinkFacts Life() {
    QuickLinkFacts f;
    f.life = true;
    return f;
}
QuickLinkFacts Unprompted() {
    QuickLinkFacts f;
    f.life = true;
    f.unprompted = true;
    return f;
}
// The server's address answers ARP from the woken MAC.
QuickLinkFacts ArpAnswer() {
    QuickLinkFacts f;
    f.life = true;
    f.arpAnswered = true;
    return f;
}
QuickLinkFacts ArpFromOther() {
    QuickLinkFacts f;
    f.arpFromOther = true;
    return f;
}

// A watch against a host on a fake clock, from 0 to `untilMs`.
struct Script {
    int64_t intervalMs = 100;
    bool link = true;
    int64_t kernelHasMacFromMs = -1;  // the neighbour table has the MAC from then; -1 never
    bool identifierKnown = true;      // else a ping socket that learns it at its first send
    bool framedGoesOut = true;
    int64_t lastEchoAnyMs = -1000;  // the latest echo of any worker before the watch
    std::vector<Frame> frames;
    std::vector<int64_t> oneOffsMs;  // a one-off echo handed over at that moment
    int64_t untilMs = 1000;
    int64_t lateMs = 0;                 // the watch wakes this long after each moment it waits for
    int64_t heldFromMs = -1, heldToMs = -1;  // busy then: a wait that ends within wakes at the end
    std::vector<int64_t> sendTakesMs;   // how long the n-th echo of the watch takes to leave
};

// What the watch does, in ms: "?t" the neighbour table asked, "Kt" an echo
// through the kernel, "Ft" one framed to the woken MAC, "kt" a framed echo
// that could not go out and went through the kernel, "Ot" a one-off's echo,
// "At" an ARP request. At each moment the frames and hand-overs come first,
// then the echo, then the ARP, as in the watch's loop.
std::string Sent(const Script& s) {
    QuickSchedule schedule(s.intervalMs * kMs, s.link);
    schedule.Begin(0, s.lastEchoAnyMs * kMs);
    bool identifierKnown = s.identifierKnown;
    size_t frame = 0, oneOff = 0, echoes = 0;
    bool oneOffWaiting = false;
    std::string out;
    const auto note = [&out](char what, int64_t now) {
        out += (out.empty() ? "" : " ") + std::string(1, what) + std::to_string(now / kMs);
    };
    for (int turn = 0; turn < 10000; ++turn) {
        int64_t now = schedule.NextNs() + s.lateMs * kMs;
        if (now > s.heldFromMs * kMs && now < s.heldToMs * kMs) now = s.heldToMs * kMs;
        if (frame < s.frames.size() && s.frames[frame].atMs * kMs < now) now = s.frames[frame].atMs * kMs;
        if (oneOff < s.oneOffsMs.size() && s.oneOffsMs[oneOff] * kMs < now) now = s.oneOffsMs[oneOff] * kMs;
        if (now > s.untilMs * kMs) break;
        for (; frame < s.frames.size() && s.frames[frame].atMs * kMs == now; ++frame)
            schedule.TakeLinkFacts(s.frames[frame].facts, now);
        for (; oneOff < s.oneOffsMs.size() && s.oneOffsMs[oneOff] * kMs == now; ++oneOff) oneOffWaiting = true;
        if (schedule.EchoDue(now)) {
            if (schedule.NeighbourLookDue(now, oneOffWaiting, identifierKnown)) {
                note('?', now);
                schedule.TakeNeighbourLook(now, s.kernelHasMacFromMs >= 0 && now >= s.kernelHasMacFromMs * kMs);
            }
            const QuickEcho echo = schedule.Turn(now, oneOffWaiting, identifierKnown);
            if (echo == QuickEcho::OneOff) {
                note('O', now);
                oneOffWaiting = false;
            } else {
                const int64_t takes = echoes < s.sendTakesMs.size() ? s.sendTakesMs[echoes] : 0;
                ++echoes;
                schedule.EchoLeft(now + takes * kMs);
                if (echo == QuickEcho::Framed && s.framedGoesOut) {
                    note('F', now);
                    schedule.FramedWentOut();
                } else {
                    note(echo == QuickEcho::Framed ? 'k' : 'K', now);
                    identifierKnown = true;
                }
            }
        }
        if (schedule.TakeArpTurn(now)) {
            note('A', now);
            schedule.ArpWentOut();
        }
    }
    return out;
}

TEST(QuickSchedule, SendsWhatTheLinkAndTheNeighbourTableCallFor) {
    struct Case {
        const char* name;
        Script script;
        const char* sent;
    };
    Script noLink;
    noLink.link = false;
    noLink.untilMs = 450;
    Script afterAnother = noLink;
    afterAnother.lastEchoAnyMs = 30;
    afterAnother.untilMs = 330;
    Script noMac;
    noMac.untilMs = 850;
    Script withMac;
    withMac.kernelHasMacFromMs = 0;
    withMac.intervalMs = 2500;
    withMac.lastEchoAnyMs = -10000;
    withMac.untilMs = 12500;
    Script macLater = withMac;
    macLater.kernelHasMacFromMs = 5000;
    Script lifeFillsTable;
    lifeFillsTable.kernelHasMacFromMs = 150;
    lifeFillsTable.frames = {{150, Life()}};
    lifeFillsTable.untilMs = 250;
    Script otherMac;
    otherMac.frames = {{60, ArpFromOther()}};
    otherMac.untilMs = 900;
    Script firstSendNamesId;
    firstSendNamesId.identifierKnown = false;
    firstSendNamesId.untilMs = 200;
    Script framedRefused;
    framedRefused.framedGoesOut = false;
    framedRefused.untilMs = 450;
    Script oneOff;
    oneOff.oneOffsMs = {120};
    oneOff.untilMs = 550;
    Script lifeOverridesArp;
    lifeOverridesArp.frames = {{20, Life()}};
    lifeOverridesArp.untilMs = 220;
    const Case cases[] = {
        {"no link: through the kernel each turn, nothing asked", noLink, "K0 K100 K200 K300 K400"},
        {"the first turn an interval after another worker's echo", afterAnother, "K130 K230 K330"},
        {"no MAC in the kernel: framed, an ARP half a turn after every fourth", noMac,
         "?0 F0 A50 F100 F200 F300 F400 A450 F500 F600 F700 F800 A850"},
        {"a MAC in the kernel: through it, the table asked every ten seconds", withMac,
         "?0 K0 K2500 K5000 K7500 ?10000 K10000 K12500"},
        {"the kernel learns the MAC: through it from the next look", macLater,
         "?0 F0 A1250 F2500 F5000 F7500 ?10000 K10000 K12500"},
        {"a frame of the host: its echo at once, the table asked again", lifeFillsTable,
         "?0 F0 A50 F100 ?150 K150 K250"},
        {"another MAC answered ARP: every fourth through the kernel, no more looks", otherMac,
         "?0 F0 A50 K100 F200 F300 F400 K500 F600 A650 F700 F800 K900"},
        {"a ping socket learns its identifier at the first send: asked from the next", firstSendNamesId,
         "K0 ?100 F100 A150 F200"},
        {"a framed echo that cannot go out: through the kernel, no ARP", framedRefused,
         "?0 k0 k100 k200 k300 k400"},
        {"a one-off takes the next turn: never framed, no ARP after it", oneOff,
         "?0 F0 A50 F100 O200 F300 F400 F500 A550"},
        {"a turn brought forward drops the ARP still waiting", lifeOverridesArp, "?0 F0 ?20 F20 F120 F220"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sent(c.script), c.sent) << c.name;
}

TEST(QuickSchedule, KeepsTenEchoesInAnySecondUntilTheHostIsUp) {
    struct Case {
        const char* name;
        Script script;
        const char* sent;
    };
    Script fast;
    fast.link = false;
    fast.intervalMs = 30;
    fast.untilMs = 1100;
    // the one-off is not the watch's: ten of its own go out besides it
    Script fastOneOff = fast;
    fastOneOff.intervalMs = 50;
    fastOneOff.oneOffsMs = {210};
    fastOneOff.untilMs = 1010;
    // our ARP requests at 15, 135 and 255 went unanswered: an answer now
    // means the host is up, and its echo goes past the count
    Script upAfterSilence;
    upAfterSilence.intervalMs = 30;
    upAfterSilence.frames = {{500, ArpAnswer()}};
    upAfterSilence.untilMs = 1040;
    // a card answering for its sleeping host answers our first request: no
    // echo past the count, and no ARP of ours within the second after
    Script cardAnswers = upAfterSilence;
    cardAnswers.frames = {{16, ArpAnswer()}, {500, ArpAnswer()}};
    const Case cases[] = {
        {"ten, then the next a second and a ms after the first", fast,
         "K0 K30 K60 K90 K120 K150 K180 K210 K240 K270 K1001 K1031 K1061 K1091"},
        {"a one-off is not counted", fastOneOff, "K0 K50 K100 K150 K200 O250 K300 K350 K400 K450 K500 K1001"},
        {"an ARP answer after unanswered requests", upAfterSilence,
         "?0 F0 A15 F30 F60 F90 F120 A135 F150 F180 F210 F240 A255 F270 ?500 F500 F1031"},
        {"an ARP answer from the first request", cardAnswers,
         "?0 F0 A15 ?16 F16 F46 F76 F106 F136 F166 F196 F226 F256 ?1001 F1001 F1031"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sent(c.script), c.sent) << c.name;
}

TEST(QuickSchedule, AWokenHostsEchoGoesAtOnceAndOnceASecond) {
    struct Case {
        const char* name;
        Script script;
        const char* sent;
    };
    // the ARP requests at 50 and 450 went unanswered; the answer comes 3 ms
    // after the echo at 500, which the host slept through
    Script arpAfterTwo;
    arpAfterTwo.frames = {{503, ArpAnswer()}};
    arpAfterTwo.untilMs = 620;
    // after one unanswered request an answer only brings the echo forward
    Script arpAfterOne;
    arpAfterOne.frames = {{103, ArpAnswer()}};
    arpAfterOne.untilMs = 210;
    // at 3 ms its echo goes at once, 3 ms after ours; at 16 it is within the
    // second, so only brought forward; at 1005 past the count again
    Script speaksTwice;
    speaksTwice.frames = {{3, Unprompted()}, {16, Unprompted()}, {1005, Unprompted()}};
    speaksTwice.untilMs = 1030;
    const Case cases[] = {
        {"up after two unanswered ARP requests", arpAfterTwo, "?0 F0 A50 F100 F200 F300 F400 A450 F500 ?503 F503 F603"},
        {"an answer after one request", arpAfterOne, "?0 F0 A50 F100 ?103 F103 F203"},
        {"a host that speaks of its own accord, again within the second, and a second later", speaksTwice,
         "?0 F0 ?3 F3 ?16 F16 F116 F216 A266 F316 F416 F516 F616 A666 F716 F1001 ?1005 F1005"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sent(c.script), c.sent) << c.name;
}

TEST(QuickSchedule, LateWakesMoveNoLaterTurnAndShortenNoGapByMoreThanAMs) {
    struct Case {
        const char* name;
        Script script;
        const char* sent;
    };
    Script late;
    late.lateMs = 1;
    late.untilMs = 520;
    Script later = late;
    later.lateMs = 3;
    Script held;
    held.link = false;
    held.heldFromMs = 150;
    held.heldToMs = 260;
    held.untilMs = 470;
    // the first echo took 5 ms to leave: the eleventh keeps a second (and
    // the ms to spare) from then, not from the turn
    Script slowSend;
    slowSend.link = false;
    slowSend.intervalMs = 30;
    slowSend.sendTakesMs = {5};
    slowSend.untilMs = 1100;
    const Case cases[] = {
        {"every wake 1 ms late: the echoes keep their turns, the ARP the middle of its gap", late,
         "?1 F1 A51 F101 F201 F301 F401 A451 F501"},
        {"every wake 3 ms late: each turn 1 ms sooner after it", later, "?3 F3 A53 F105 F207 F309 F411 A461 F513"},
        {"a turn held up long: the next an interval after it, less 1 ms", held, "K0 K100 K260 K359 K459"},
        {"ten in any second count from when an echo left", slowSend,
         "K0 K30 K60 K90 K120 K150 K180 K210 K240 K270 K1006 K1036 K1066 K1096"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sent(c.script), c.sent) << c.name;
}

}  // namespace
