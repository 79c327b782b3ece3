// What the window says of a server that stays asleep: the give-up hint joins
// its server text only once the run has waited longer than a normal resume.
// The run is window_run (the cycle in the status window, offscreen), since a
// headless run shows no server text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host_lab.h"

namespace {

const char* kMac = "02:5E:10:00:00:02";
const char* kServer = "198.51.100.2";
const std::string kHint = "hint: run `zorbelfink listen` on the server to see whether the packet arrives";

struct WindowLog {
    std::vector<long long> packets;
    std::vector<std::pair<long long, std::string>> texts;  // the server text, in order
    long long gaveUp = -1;
};

WindowLog ParseWindowLog(const std::string& text) {
    WindowLog log;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        long long ms = -1;
        words >> word >> ms;
        if (word == "packet") log.packets.push_back(ms);
        if (word == "gave-up") log.gaveUp = ms;
        if (word == "text") {
            std::string rest;
            std::getline(words, rest);
            log.texts.push_back({ms, rest.empty() ? rest : rest.substr(1)});
        }
    }
    return log;
}

class HintRun : public HostLab {
protected:
    void SetUp() override {
        HostLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        JoinTwoHosts(kMac);
    }
};

// The host sleeps through the run, which gives up at 36 s: the failed server
// stages of the first 30 s after the first magic packet show no hint, a later
// one does, and the give-up adds it as always.
TEST_F(HintRun, TheServerTextHintsOnlyThirtySecondsAfterTheFirstPacket) {
    StartPeer(kMac, 100000);
    const RunResult r =
        Run(ProgramArgv(client_, {"timeout", "36000", "server", kServer, "mac", kMac}, RunAs::Root, WINDOW_RUN), 60000);
    ASSERT_EQ(r.status, 0) << r.err;
    const WindowLog log = ParseWindowLog(ReadFile(Path("out.txt")));
    ASSERT_GE(log.packets.size(), 5u) << ReadFile(Path("out.txt"));
    EXPECT_GE(MagicPacketsSeen(), 5);
    ASSERT_GE(log.gaveUp, 36000);
    const long long first = log.packets.front();
    int early = 0;
    long long firstHint = -1;
    for (const auto& [ms, text] : log.texts) {
        if (text.rfind("no answer after", 0) == 0) continue;  // the give-up's own text
        const bool hinted = text.find(kHint) != std::string::npos;
        if (ms - first <= 30000) {
            ++early;
            EXPECT_FALSE(hinted) << "hinted " << ms - first << " ms after the first packet";
        } else if (hinted && firstHint < 0) {
            firstHint = ms;
        }
    }
    EXPECT_GE(early, 1) << "no server text before 30 s";
    ASSERT_GE(firstHint, 0) << "no hint in a failed stage before the give-up";
    EXPECT_GT(firstHint - first, 30000);
    EXPECT_LT(firstHint, log.gaveUp);
    ASSERT_FALSE(log.texts.empty());
    EXPECT_EQ(log.texts.back().second, "no answer after 36 s; " + kHint);
}

}  // namespace
