#include "sequence/wake_words.h"

#include <gtest/gtest.h>

#include <errno.h>

#include "sequence/errno_words.h"
#include "tests/support/qstring_print.h"

namespace {

TEST(ErrnoWords, SaysTheCommonCausesPlainly) {
    EXPECT_EQ(ErrnoWords(ENETUNREACH), "network unreachable");
    EXPECT_EQ(ErrnoWords(EPERM), "permission denied");
    EXPECT_EQ(ErrnoWords(ENODEV), "no such network interface");
    EXPECT_EQ(ErrnoWords(-1), "only part of it went out");
    QString other = ErrnoWords(EMSGSIZE);
    ASSERT_FALSE(other.isEmpty());
    EXPECT_TRUE(other[0].isLower());
}

// Each fact of a report in its sentence; two facts together in the order the
// run tells them.
TEST(WakeWords, WordTheReportsFacts) {
    struct Case {
        const char* name;
        int port, portGiven;
        const char* also;
        WakeReport report;
        const char* reason;
        const char* notice;
    };
    auto report = [](int sent, int port, int refused, int broadcastError, int notIPv4, int alsoSent, int alsoError) {
        WakeReport r;
        r.sent = sent;
        r.port = port;
        r.bytes = refused ? 0 : 102;
        r.passwordRefused = refused;
        r.broadcastError = broadcastError;
        r.alsoNotIPv4 = notIPv4;
        r.alsoSent = alsoSent;
        r.alsoError = alsoError;
        return r;
    };
    const Case cases[] = {
        {"as asked", 7, 1, "", report(1, 7, 0, 0, 0, 0, 0), "", ""},
        {"default port fell back quietly", 0, 0, "", report(1, 9, 0, 0, 0, 0, 0), "", ""},
        {"chosen port fell back", 0, 1, "", report(1, 9, 0, 0, 0, 0, 0), "",
         "magic packet sent to port 9: port 0 needs CAP_NET_RAW"},
        {"password refused", 0, 0, "", report(0, -1, 1, 0, 0, 0, 0),
         "magic packet not sent: the password must be 4 or 6 bytes written like a MAC", ""},
        {"broadcast failed", 0, 0, "", report(0, 0, 0, ENETUNREACH, 0, 0, 0),
         "magic packet not sent: network unreachable", ""},
        {"short send", 0, 0, "", report(0, 0, 0, -1, 0, 0, 0), "magic packet not sent: only part of it went out",
         ""},
        {"both failed: the reason alone", 0, 0, "198.51.100.255", report(0, 0, 0, ENETDOWN, 0, 0, EHOSTUNREACH),
         "magic packet not sent: network is down", ""},
        {"also is a name", 0, 0, "nas\x1b", report(1, 0, 0, 0, 1, 0, 0), "",
         "broadcast 'nas\\x1b': not an IPv4 address; no packet sent there"},
        {"also failed", 0, 0, "198.51.100.255", report(1, 0, 0, 0, 0, 0, EACCES), "",
         "magic packet not sent to 198.51.100.255: permission denied"},
        {"only also went", 0, 0, "198.51.100.2", report(1, 0, 0, ENODEV, 0, 1, 0), "",
         "magic packet sent to 198.51.100.2 only: the broadcast failed, no such network interface"},
        {"fell back and also failed", 0, 1, "198.51.100.255", report(1, 9, 0, 0, 0, 0, ENOBUFS), "",
         "magic packet sent to port 9: port 0 needs CAP_NET_RAW; "
         "magic packet not sent to 198.51.100.255: no buffer space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WakeRequest request;
        request.port = c.port;
        request.portGiven = c.portGiven;
        request.alsoAddress = ParseIpAddress(QString::fromLatin1(c.also));
        EXPECT_EQ(WakeReasonWords(c.report), QString::fromLatin1(c.reason));
        EXPECT_EQ(WakeNoticeWords(request, c.report), QString::fromLatin1(c.notice));
    }
}

}  // namespace
