// The TCP connect probe on loopback: a listener, a closed port, and that the
// caller is never held.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "probes/service_probe.h"

namespace {

// Already in network byte order, so it goes into sin_addr.s_addr without another conversion.
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// A listening socket on 127.0.0.1 at a port the kernel picks.
struct Listener {
    int fd = -1;
    int port = 0;
    // The zeroed sin_port makes bind pick a free port, which getsockname then reads back. If a
    // step fails, port stays 0, so each test asserts port > 0 before using it.
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in here{};
        here.sin_family = AF_INET;
        here.sin_addr.s_addr = kLoopback;
        socklen_t length = sizeof here;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0 || listen(fd, 4) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&here), &length) != 0)
            return;
        port = ntohs(here.sin_port);
    }
    ~Listener() {
        if (fd >= 0) close(fd);
    }
};

// Polls as the cycle does, every 5 ms, until the answer or `mostMs`.
ServiceAnswer PollUntilKnown(ServiceTry* attempt, int mostMs, int64_t* longestPollMs) {
    int64_t end = ServiceClockMs() + mostMs;
    // Running out of time returns ServiceWaiting, so a stuck attempt fails the caller's comparison
    // instead of hanging the test.
    ServiceAnswer answer = ServiceWaiting;
    while (answer == ServiceWaiting && ServiceClockMs() < end) {
        int64_t before = ServiceClockMs();
        // Only the poll itself is timed; the 5 ms sleep stays out of longestPollMs.
        answer = PollServiceTry(attempt);
        *longestPollMs = std::max(*longestPollMs, ServiceClockMs() - before);
        if (answer == ServiceWaiting) usleep(5000);
    }
    return answer;
}

TEST(ServiceTry, AListenerAcceptsAndAClosedPortRefuses) {
    // Nothing calls accept: the kernel completes the handshake from the listen backlog.
    Listener open;
    ASSERT_GT(open.port, 0);
    // Binding while the first listener is still up gives a different port, which is then freed to
    // get one that refuses.
    Listener closed;
    ASSERT_GT(closed.port, 0);
    const int closedPort = closed.port;
    close(closed.fd);  // nothing listens there any more
    // Keeps the destructor from closing the same number again, when it might already belong to
    // another descriptor.
    closed.fd = -1;

    struct Case {
        int port;
        ServiceAnswer answer;
    };
    for (const Case& c : {Case{open.port, ServiceAccepted}, Case{closedPort, ServiceRefused}}) {
        ServiceTry attempt;
        int64_t begin = ServiceClockMs();
        StartServiceTry(&attempt, kLoopback, c.port, 1000);
        EXPECT_LT(ServiceClockMs() - begin, 50) << "starting held the caller";
        int64_t longest = 0;
        EXPECT_EQ(PollUntilKnown(&attempt, 1000, &longest), c.answer) << "port " << c.port;
        EXPECT_LT(longest, 20);
        EXPECT_EQ(attempt.fd, -1) << "the socket stayed open after the answer";
        // The socket is gone by now, so this answer has to come from what the attempt remembers.
        EXPECT_EQ(PollServiceTry(&attempt), c.answer) << "the answer did not stay";
    }
}

TEST(ServiceTry, EndingATryBeforeItsAnswerClosesItsSocket) {
    Listener open;
    ASSERT_GT(open.port, 0);
    ServiceTry attempt;
    // The attempt must still be waiting with an open socket here, or EndServiceTry would have
    // nothing to close.
    ASSERT_EQ(StartServiceTry(&attempt, kLoopback, open.port, 1000), ServiceWaiting);
    ASSERT_GE(attempt.fd, 0);
    EndServiceTry(&attempt);
    EXPECT_EQ(attempt.fd, -1);
    // An ended attempt must not report ServiceWaiting, or a loop like PollUntilKnown would keep
    // polling it until its time ran out.
    EXPECT_EQ(PollServiceTry(&attempt), ServiceNoAnswer);
}

}  // namespace
