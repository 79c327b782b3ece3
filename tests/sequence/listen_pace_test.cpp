#include "sequence/listen_pace.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "common/tick.h"

namespace {

// `packets` arrivals from `at`, one each `stepMs`, their senders and target
// MACs taken in turn from the lists; no packets: only a look at the clock.
struct Step {
    int32_t at;
    int packets;
    int stepMs;
    std::vector<const char*> senders;
    std::vector<const char*> targets;
};

std::string Summary(char tag, const ListenSummary& s) {
    return std::string(1, tag) + std::to_string(s.packets) + "/" + std::to_string(s.targets.size()) + "/" +
           std::to_string(s.senders.size());
}

// What listen does with the steps, as runs: "L20" twenty lines, "C5" five
// counted, "S5/1/2" a summary of five packets for one MAC from two senders,
// "R..." the summary left at the end. Due() is asked after each arrival and
// each look, as listen's loop asks it.
std::string Paced(const std::vector<Step>& steps) {
    ListenPace pace;
    std::vector<std::string> runs;
    char last = 0;
    int run = 0;
    const auto close = [&] {
        if (run > 0) runs.push_back(std::string(1, last) + std::to_string(run));
        run = 0;
    };
    const auto due = [&](int32_t now) {
        if (const auto s = pace.Due(now)) {
            close();
            runs.push_back(Summary('S', *s));
        }
    };
    for (const Step& step : steps) {
        for (int k = 0; k < step.packets; ++k) {
            MagicSighting s;
            s.sourceMac = step.senders[k % step.senders.size()];
            s.sourceAddress = "198.51.100.1";
            s.targetMac = step.targets[k % step.targets.size()];
            const int32_t now = TickAdd(step.at, k * step.stepMs);
            const char kind = pace.Take(s, now) ? 'L' : 'C';
            if (kind != last) close();
            last = kind;
            ++run;
            due(now);
        }
        if (step.packets == 0) due(step.at);
    }
    close();
    if (const auto rest = pace.Rest()) runs.push_back(Summary('R', *rest));
    std::string out;
    for (const std::string& r : runs) out += (out.empty() ? "" : " ") + r;
    return out;
}

const std::vector<const char*> kOne = {"02:5E:10:00:00:01"};
const std::vector<const char*> kThree = {"02:5E:10:00:00:01", "02:5E:10:00:00:03", "02:5e:10:00:00:05"};
const std::vector<const char*> kServer = {"02:5E:10:00:00:02"};
// one MAC in either case, and another
const std::vector<const char*> kSameMac = {"02:5E:10:00:00:02", "02:5e:10:00:00:02"};
const std::vector<const char*> kTwoMacs = {"02:5E:10:00:00:02", "02:5E:10:00:00:09"};

TEST(ListenPace, TellsEachPacketUpToTheRateAndCountsTheRestBySecond) {
    constexpr int32_t kNearWrap = INT32_MAX - 500;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* runs;
    };
    const Case cases[] = {
        {"a few packets", {{0, 5, 100, kOne, kServer}}, "L5"},
        // the 21st at 20 ms is counted; its summary comes at 1020, not before
        {"a burst",
         {{0, 25, 1, kThree, kSameMac}, {1019, 0, 0, kOne, kServer}, {1020, 0, 0, kOne, kServer},
          {1021, 1, 0, kOne, kServer}},
         "L20 C5 S5/1/3 L1"},
        // the budget is the last second, not a second counted from the first line
        {"twenty, then one within the second", {{0, 20, 0, kOne, kServer}, {999, 1, 0, kOne, kServer}}, "L20 C1 R1/1/1"},
        {"twenty, then one a second later", {{0, 20, 0, kOne, kServer}, {1000, 1, 0, kOne, kServer}}, "L21"},
        {"twenty spread over the second, then more",
         {{0, 20, 50, kOne, kServer}, {999, 1, 0, kOne, kServer}, {1000, 2, 50, kOne, kServer}},
         "L20 C3 R3/1/1"},
        // 100 a second for 3 s: a summary a second; every packet is in a line or a count
        {"a flood", {{0, 300, 10, kThree, kTwoMacs}}, "L20 C101 S101/2/3 C100 S100/2/3 C79 R79/2/3"},
        // after the flood a second still above the rate is counted too, then lines again
        {"the end of a flood",
         {{0, 200, 10, kThree, kTwoMacs}, {2200, 0, 0, kOne, kServer}, {2500, 3, 100, kOne, kServer},
          {3200, 0, 0, kOne, kServer}, {3300, 1, 0, kOne, kServer}},
         "L20 C101 S101/2/3 C79 S79/2/3 C3 S3/1/1 L1"},
        {"across the tick counter's wrap",
         {{kNearWrap, 25, 1, kOne, kServer}, {TickAdd(kNearWrap, 1020), 0, 0, kOne, kServer}},
         "L20 C5 S5/1/1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Paced(c.steps), c.runs) << c.name;
}

TEST(ListenPace, SaysWhenTheNextSummaryIsDue) {
    ListenPace pace;
    MagicSighting s;
    s.targetMac = "02:5E:10:00:00:02";
    EXPECT_EQ(pace.MsUntilDue(0), -1);
    for (int k = 0; k < 20; ++k) ASSERT_TRUE(pace.Take(s, k));
    EXPECT_EQ(pace.MsUntilDue(20), -1);
    EXPECT_FALSE(pace.Take(s, 20));
    EXPECT_EQ(pace.MsUntilDue(520), 500);
    EXPECT_EQ(pace.MsUntilDue(1020), 0);
    EXPECT_EQ(pace.MsUntilDue(1500), 0);
    ASSERT_TRUE(pace.Due(1500).has_value());
    // one packet in 1.48 s is below the rate: no more counting
    EXPECT_EQ(pace.MsUntilDue(1500), -1);
}

}  // namespace
