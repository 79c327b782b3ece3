// The default run's passes on the sleeping host's wire: magic packet to magic
// packet, as a script that waits on the run meets them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host_lab.h"

namespace {

const char* kMac = "02:5E:10:00:00:02";
const char* kServer = "198.51.100.2";

struct WireLog {
    long long awake = -1;
    std::vector<long long> magic;    // arrival of each magic packet
    std::vector<long long> chatter;  // each frame the host sent on its own
};

WireLog ParseWireLog(const std::string& text) {
    WireLog log;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string word;
        long long at = -1;
        if (!(fields >> word >> at)) continue;
        if (word == "awake") log.awake = at;
        if (word == "magic") log.magic.push_back(at);
        if (word == "chatter-arp" || word == "chatter-mdns") log.chatter.push_back(at);
    }
    return log;
}

// Runs alone (see zf_add_gtest): the bounds are tight enough to tell one pass
// length from another.
class ScheduleWireTimed : public HostLab {
protected:
    void SetUp() override {
        HostLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        JoinTwoHosts(kMac);
    }
};

// A host that chatters (a gratuitous ARP or an mDNS query from its MAC every
// 100-300 ms) while it ignores pings has not answered: with the capability,
// which lets the program see those frames, the passes keep their lengths,
// 2100 ms for the first (fast) pass and 3000 ms for each slow one, and the
// run ends green once the host wakes, in its second slow pass.
TEST_F(ScheduleWireTimed, ChatteringHostKeepsThePassLengths) {
    StartPeer(kMac, 6500, PeerArp::Chatter);
    RunResult r = Run(ProgramArgv(client_, {"server", kServer, "mac", kMac, "retry", "1200"}), 30000);
    peer_.Stop();
    const WireLog log = ParseWireLog(PeerLogText());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.err, "server 198.51.100.2: green"), 1u) << r.err;
    ASSERT_GE(log.awake, 0) << "the host never saw a magic packet";
    EXPECT_GT(r.endMs, log.awake);
    // it chattered all through the passes it ignored
    ASSERT_FALSE(log.magic.empty());
    size_t beforeWake = 0;
    for (long long at : log.chatter) beforeWake += at > log.magic.front() && at < log.awake;
    EXPECT_GE(beforeWake, 15u) << "chatter frames between the first magic packet and the wake";
    // the first pass, the first slow pass, and the slow pass it wakes in
    ASSERT_GE(log.magic.size(), 3u) << PeerLogText();
    for (size_t i = 1; i < log.magic.size(); ++i) {
        const long long gap = log.magic[i] - log.magic[i - 1];
        const long long expected = i == 1 ? 2100 : 3000;
        EXPECT_NEAR(gap, expected, 150) << "pass " << i;
    }
}

}  // namespace
