// A worker's wait on the keeper's ICMP channel, over a socket pair that stands
// in for the keeper.
#include "probes/shared_icmp.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/tick.h"
#include "probes/socket_keeper.h"

namespace {

class KeeperIcmpChannel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends_), 0); }
    void TearDown() override {
        for (int fd : ends_) close(fd);
    }
    int ends_[2] = {-1, -1};
};

// The watch keeps its turns only if a wait of a fraction of a ms is one: a
// wait rounded up to whole ms never ends sooner than 1 ms. A loaded machine
// may make any one wait longer, so the shortest of several is what counts.
TEST_F(KeeperIcmpChannel, AWaitLastsItsTimeToTheMicrosecondNotAWholeMs) {
    SharedIcmpSocket shared(ends_[0]);
    IcmpListener listener(&shared);
    constexpr int64_t kWaitNs = 200000;
    int64_t shortest = INT64_MAX;
    for (int i = 0; i < 20; ++i) {
        IcmpPacket packet;
        const int64_t before = MonotonicClockNs();
        EXPECT_EQ(listener.Next(kWaitNs, &packet), 0);
        const int64_t took = MonotonicClockNs() - before;
        EXPECT_GE(took, kWaitNs) << "a wait ended before its time: the watch would spin";
        shortest = std::min(shortest, took);
    }
    EXPECT_LT(shortest, 900000) << "the shortest of 20 waits of 0.2 ms took " << shortest << " ns";
}

TEST_F(KeeperIcmpChannel, AWaitingPacketEndsALongWaitAtOnceWithItsStamp) {
    SharedIcmpSocket shared(ends_[0]);
    IcmpListener listener(&shared);
    unsigned char message[sizeof(KeeperArrival) + 28] = {};
    KeeperArrival head;
    head.arrivedNs = 12345;
    std::memcpy(message, &head, sizeof head);
    message[sizeof head] = 0x45;  // an IPv4 header's first byte
    const unsigned char source[4] = {198, 51, 100, 2};
    std::memcpy(message + sizeof head + 12, source, 4);
    ASSERT_EQ(send(ends_[1], message, sizeof message, 0), static_cast<ssize_t>(sizeof message));
    IcmpPacket packet;
    const int64_t before = MonotonicClockNs();
    ASSERT_EQ(listener.Next(5 * 1000000000LL, &packet), 1);
    EXPECT_LT(MonotonicClockNs() - before, 1000000000LL);
    EXPECT_EQ(packet.length, 28u);
    EXPECT_EQ(packet.arrivedNs, 12345);
    EXPECT_EQ(std::memcmp(&packet.source, source, 4), 0);
}

}  // namespace
