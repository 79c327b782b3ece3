#include "sequence/start_line.h"

#include <gtest/gtest.h>

namespace {

// The first line of a run without a window says what the run will do.
TEST(StartLine, SaysWhatTheRunWillDo) {
    struct Case {
        const char* mac;
        const char* server;
        int32_t retryMs;
        const char* line;
        int32_t quickMode = 0;
    };
    const Case cases[] = {
        {"02:5A:46:4B:00:02", "198.51.100.2", 1200,
         "zorbelfink: waking 02:5A:46:4B:00:02, checking 198.51.100.2 every 1200 ms"},
        {"025a464b0002", "198.51.100.2", 100000,
         "zorbelfink: waking 02:5A:46:4B:00:02, checking 198.51.100.2 every 100000 ms"},
        {"", "198.51.100.2", 1200, "zorbelfink: checking 198.51.100.2 every 1200 ms"},
        {"0G:00:00:00:00:02", "198.51.100.2", 1200,
         "zorbelfink: checking 198.51.100.2 every 1200 ms"},
        {"02:5A:46:4B:00:02", "", 1200, "zorbelfink: waking 02:5A:46:4B:00:02, no server to check"},
        {"02:5A:46:4B:00:02", "nas_local", 1200,
         "zorbelfink: waking 02:5A:46:4B:00:02, no server to check"},
        // names as typed: the server's is looked up, the MAC's is in /etc/ethers
        {"nas", "nas.local", 1200, "zorbelfink: waking nas, checking nas.local every 1200 ms"},
        // only what a packet really goes to: a name /etc/ethers lacks (thirteen
        // digits read as one), a name whose entry is no device's, no device's MAC
        {"025A464B00040", "198.51.100.2", 1200, "zorbelfink: checking 198.51.100.2 every 1200 ms"},
        {"bcast", "198.51.100.2", 1200, "zorbelfink: checking 198.51.100.2 every 1200 ms"},
        {"FF:FF:FF:FF:FF:FF", "198.51.100.2", 1200, "zorbelfink: checking 198.51.100.2 every 1200 ms"},
        {"00-00-00-00-00-00", "198.51.100.2", 1200, "zorbelfink: checking 198.51.100.2 every 1200 ms"},
        {"", "", 1200, "zorbelfink: no server to check"},
        {"02:5A:46:4B:00:02", "198.51.100.2", 1200,
         "zorbelfink: waking 02:5A:46:4B:00:02, checking 198.51.100.2 every 100 ms", 1},
        {"", "nas.local", 1200, "zorbelfink: checking nas.local every 100 ms", 1},
        {"", "nas_local", 1200, "zorbelfink: no server to check", 1},
    };
    Settings timed;
    timed.serverAddress = QStringLiteral("198.51.100.2");
    timed.retryMs = 1200;
    timed.timeoutMs = 30000;
    auto ethers = [](const QString& name) {
        if (name == u"nas") return QStringLiteral("02:5A:46:4B:00:02");
        return name == u"bcast" ? QStringLiteral("FF:FF:FF:FF:FF:FF") : QString();
    };
    EXPECT_EQ(StartLine(timed, ethers).toStdString(),
              "zorbelfink: checking 198.51.100.2 every 1200 ms, giving up after 30 s");
    for (const Case& c : cases) {
        Settings s;
        s.macAddress = QString::fromLatin1(c.mac);
        s.serverAddress = QString::fromLatin1(c.server);
        s.retryMs = c.retryMs;
        s.quickMode = c.quickMode;
        EXPECT_EQ(StartLine(s, ethers).toStdString(), c.line) << c.mac << " / " << c.server;
    }
}

}  // namespace
