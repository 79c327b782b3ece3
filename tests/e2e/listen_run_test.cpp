// `zorbelfink listen` on the server's side of the lab: packets from the
// program itself, from wakeonlan (UDP 9) and from etherwake (EtherType
// 0x0842) are each told with their fields; it ends at its time-out and on
// Ctrl+C, and without CAP_NET_RAW it says what it cannot see. A flood is
// told in a summary a second, and every packet seen is in a line or a count.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/host_lab.h"

namespace {

const char* kServerMac = "02:5e:10:00:00:02";
const char* kClientLinkMac = "02:5e:10:00:00:01";
const char* kPassword = "a1:b2:c3:d4:e5:f6";

bool Installed(const std::string& tool) { return RunQuiet("command -v " + tool) == 0; }

class ListenRun : public HostLab {
protected:
    void SetUp() override {
        HostLab::SetUp();
        if (IsSkipped()) return;
        JoinTwoHosts(kServerMac);
        ASSERT_TRUE(NetnsLab::Ip(client_, "link set dev " + ClientLink() + " address " + kClientLinkMac));
    }
    std::string ClientLink() const { return serverLink_.substr(0, serverLink_.size() - 1) + "a"; }
    std::string Out() const { return ReadFile(Path("out.txt")); }
    // Runs `command` in the client's namespace and waits for it.
    void FromClient(const std::string& command) {
        EXPECT_EQ(RunQuiet("ip netns exec " + client_ + " " + command), 0) << command;
    }
    // Waits until `err` shows the listener started (at most 5 s).
    bool Listening() {
        for (int i = 0; i < 500; ++i) {
            if (Err().find("zorbelfink: listening ") != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    }
};

TEST_F(ListenRun, TellsEachSendersPacketWithItsFieldsAndEndsAtItsTimeOut) {
    if (!Installed("wakeonlan") || !Installed("etherwake")) GTEST_SKIP() << "wakeonlan and etherwake are needed";
    ChildProcess child;
    ASSERT_TRUE(Start(child, ProgramArgv(server_, {"listen", "timeout", "6000"})));
    ASSERT_TRUE(Listening()) << Err();
    FromClient("wakeonlan -i 198.51.100.255 02:5E:10:00:00:02");
    FromClient(std::string("etherwake -i ") + ClientLink() + " 02:5E:10:00:00:09");
    // headless, with the lab's home
    FromClient("env -i " + kToolPath + " HOME=" + home_.path().toStdString() + " ASAN_OPTIONS=detect_leaks=0 " +
               ZF_BINARY + " server 198.51.100.2 mac 02:5e:10:00:00:02 password " + kPassword + " timeout 1500");
    long long endMs = 0;
    EXPECT_EQ(child.Wait(15000, &endMs), 0);
    EXPECT_GE(endMs - child.startMs, 6000);
    EXPECT_LE(endMs - child.startMs, 9000);
    const std::string out = Out();
    const std::string at = " " + serverLink_ + ": magic packet for ";
    const std::string from = ", from 02:5E:10:00:00:01 ";
    EXPECT_EQ(Count(out, at + "02:5E:10:00:00:02, for this machine (" + serverLink_ + ")" + from +
                             "198.51.100.1 to UDP port 9\n"),
              1u)
        << out;
    EXPECT_EQ(Count(out, at + "02:5E:10:00:00:09, for another MAC, from 02:5E:10:00:00:01 as EtherType 0x0842\n"), 1u)
        << out;
    // the program's first packet goes to port 0 (it runs as root); it may send more before its time-out
    EXPECT_GE(Count(out, at + "02:5E:10:00:00:02, for this machine (" + serverLink_ + ")" + from +
                             "198.51.100.1 to UDP port 0, SecureOn password of 6 bytes\n"),
              1u)
        << out;
    // the Wake-on report comes first: a veth cannot wake
    EXPECT_EQ(out.rfind(serverLink_ + ": cannot wake this machine: its driver has no Wake-on-LAN\n", 0), 0u) << out;
    const std::string all = out + Err();
    for (const char* secret : {"a1:b2", "A1:B2", "a1b2", "A1B2", "e5:f6", "E5:F6"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in " << all;
    EXPECT_NE(Err().find("zorbelfink: time is up, "), std::string::npos) << Err();
}

TEST_F(ListenRun, WithoutRawSocketsSaysWhatItCannotSeeAndStopsOnCtrlC) {
    if (!Installed("wakeonlan")) GTEST_SKIP() << "wakeonlan is needed";
    ChildProcess child;
    ASSERT_TRUE(Start(child, ProgramArgv(server_, {"listen", "wakeport", "40009"}, RunAs::Nobody)));
    ASSERT_TRUE(Listening()) << Err();
    FromClient("wakeonlan -i 198.51.100.2 -p 40009 02:5E:10:00:00:07");
    usleep(500 * 1000);
    const long long signalMs = MonotonicMs();
    kill(child.pid, SIGINT);
    long long endMs = 0;
    EXPECT_EQ(child.Wait(5000, &endMs), 0);
    EXPECT_LE(endMs - signalMs, 1500);
    const std::string err = Err();
    for (const char* line : {
             "zorbelfink: watching UDP port 40009 on every interface\n",
             "zorbelfink: raw EtherType 0x0842 frames and UDP to other ports: not seen, a packet socket needs "
             "CAP_NET_RAW\n",
             "zorbelfink: UDP port 9: not seen, ports below 1024 need CAP_NET_BIND_SERVICE\n",
             "zorbelfink: UDP port 7: not seen, ports below 1024 need CAP_NET_BIND_SERVICE\n",
             "zorbelfink: stopped, 1 magic packet(s) seen\n",
         })
        EXPECT_EQ(Count(err, line), 1u) << line << " in " << err;
    EXPECT_EQ(Count(Out(), " " + serverLink_ +
                               ": magic packet for 02:5E:10:00:00:07, for another MAC, from 198.51.100.1 (MAC not "
                               "seen) to UDP port 40009\n"),
              1u)
        << Out();
    // the kernel keeps the Wake-on setting from an ordinary user: the report says how to read it
    EXPECT_EQ(Out().rfind(serverLink_ + ": reading the Wake-on setting needs root: sudo zorbelfink listen, or sudo "
                                        "ethtool " + serverLink_ + "\n",
                          0),
              0u)
        << Out();
}

// The ports listened to anyway may be named again: the run goes on and says so.
TEST_F(ListenRun, WakePortsNineAndSevenAreAcceptedAndTold) {
    ChildProcess child;
    ASSERT_TRUE(Start(child, ProgramArgv(server_, {"listen", "wakeport", "9", "wakeport", "7", "timeout", "300"})));
    long long endMs = 0;
    EXPECT_EQ(child.Wait(10000, &endMs), 0) << Err();
    const std::string err = Err();
    for (const char* line : {"zorbelfink: UDP port 9 is listened to anyway\n",
                             "zorbelfink: UDP port 7 is listened to anyway\n", "zorbelfink: listening for 300 ms\n"})
        EXPECT_EQ(Count(err, line), 1u) << line << " in " << err;
}

// The listener must keep up with the flood well enough to count it, which a
// loaded machine's sanitizer build does not: it runs alone.
class ListenRunTimed : public ListenRun {};

TEST_F(ListenRunTimed, AFloodIsToldInASummaryASecondThatCountsEveryPacketSeen) {
    for (const char* address : {"198.51.100.11/24", "198.51.100.12/24"})
        ASSERT_TRUE(NetnsLab::Ip(client_, std::string("addr add ") + address + " dev " + ClientLink()));
    ChildProcess child;
    ASSERT_TRUE(Start(child, ProgramArgv(server_, {"listen", "timeout", "20000"})));
    ASSERT_TRUE(Listening()) << Err();
    // 3 s of 2000 a second from three senders: 100 times the rate of lines,
    // and what a sanitizer build keeps up with on a busy machine
    const std::string flood = RunOutput("ip netns exec " + client_ + " " + MAGIC_FLOOD +
                                        " 02:5E:10:00:00:02 198.51.100.2 9 2000 3000 198.51.100.1 198.51.100.11 "
                                        "198.51.100.12");
    long long sent = -1;
    std::sscanf(flood.c_str(), "sent %lld", &sent);
    ASSERT_GT(sent, 5000) << flood;
    // the last second's count is told within a second
    usleep(1500 * 1000);
    kill(child.pid, SIGINT);
    EXPECT_EQ(child.Wait(MonotonicMs() - child.startMs + 5000), 0) << Err();
    long long seen = -1;
    const std::string err = Err();
    const size_t stopped = err.find("zorbelfink: stopped, ");
    ASSERT_NE(stopped, std::string::npos) << err;
    std::sscanf(err.c_str() + stopped, "zorbelfink: stopped, %lld", &seen);

    // Lines by the second of their time stamp; a packet's own line or a summary.
    const std::regex stamped(R"(^(\d\d:\d\d:\d\d)\.\d{3} (.*)$)");
    const std::regex summary(
        "^\xE2\x80\xA6 (\\d+) more magic packet\\(s\\) for 02:5E:10:00:00:02, from (\\d+) sender\\(s\\)$");
    std::map<std::string, int> perSecond;
    long long told = 0, packetLines = 0, summaries = 0, fromThree = 0;
    std::istringstream in(Out());
    for (std::string line; std::getline(in, line);) {
        std::smatch m, n;
        if (!std::regex_match(line, m, stamped)) continue;
        ++perSecond[m[1]];
        const std::string rest = m[2];
        if (std::regex_match(rest, n, summary)) {
            ++summaries;
            told += std::stoll(n[1]);
            fromThree += n[2] == "3";
        } else {
            ASSERT_NE(rest.find(": magic packet for 02:5E:10:00:00:02, for this machine"), std::string::npos) << line;
            ++packetLines;
            ++told;
        }
    }
    for (const auto& [second, lines] : perSecond) EXPECT_LE(lines, 25) << "at " << second;
    EXPECT_EQ(packetLines, 20);
    EXPECT_GE(summaries, 3);
    EXPECT_GE(fromThree, 2);
    // Every packet seen is told, to the one. What the kernel dropped (the
    // packet socket's queue full while listen was behind; nothing outside the
    // program counts a socket's drops here) is the difference from what was
    // sent: none on a quiet machine, and it must stay well below half.
    EXPECT_EQ(told, seen);
    EXPECT_LE(seen, sent);
    EXPECT_GE(seen * 2, sent) << "sent " << sent << ", seen " << seen;
    std::printf("sent %lld, seen %lld (dropped by the kernel %lld), told in %lld lines\n", sent, seen, sent - seen,
                packetLines + summaries);
}

}  // namespace
