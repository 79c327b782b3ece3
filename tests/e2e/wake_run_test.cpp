// The built program against a sleeping host in a network namespace: it must
// wake it with magic packets and return once the host answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <regex>

#include "tests/e2e/program_run.h"
#include "tests/support/netns.h"

namespace {

const char* kMac = "02:5E:10:00:00:02";
const char* kServer = "198.51.100.2";
constexpr int kRetryMs = 1200;

struct PeerLog {
    long long ready = -1, awake = -1;
    std::vector<std::pair<long long, int>> magic;  // time, UDP port
};

PeerLog ReadPeerLog(const std::string& path) {
    PeerLog log;
    std::istringstream in(ReadFile(path));
    std::string word;
    while (in >> word) {
        long long t = 0;
        in >> t;
        if (word == "ready") log.ready = t;
        if (word == "awake") log.awake = t;
        if (word == "magic") {
            int port = -1;
            in >> port;
            log.magic.push_back({t, port});
        }
    }
    return log;
}

// Two namespaces: the program's host and the sleeping server, joined by a veth
// pair; the program's side has its default route over it.
class WakeRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunsAsRoot()) GTEST_SKIP() << "needs root to make network namespaces";
        client_ = lab_.Add("c");
        server_ = lab_.Add("s");
        ASSERT_FALSE(client_.empty() || server_.empty()) << "ip netns add failed";
        std::string veth = "zfe" + std::to_string(getpid() % 100000);
        ASSERT_TRUE(NetnsLab::Ip(client_, "link add " + veth + "a type veth peer name " + veth +
                                              "b netns " + server_));
        ASSERT_TRUE(NetnsLab::Ip(client_, "addr add 198.51.100.1/24 dev " + veth + "a"));
        ASSERT_TRUE(NetnsLab::Ip(client_, "link set " + veth + "a up"));
        ASSERT_TRUE(NetnsLab::Ip(server_, std::string("link set ") + veth + "b address " + kMac));
        ASSERT_TRUE(NetnsLab::Ip(server_, "addr add 198.51.100.2/24 dev " + veth + "b"));
        ASSERT_TRUE(NetnsLab::Ip(server_, "link set " + veth + "b up"));
        ASSERT_TRUE(NetnsLab::Ip(client_, "route add default via 198.51.100.2"));
        ASSERT_TRUE(home_.isValid());
        chmod(home_.path().toLocal8Bit().constData(), 0777);
    }

    // Starts the sleeping host: it wakes `bootDelayMs` after the first magic
    // packet (awake from the start when negative).
    void StartPeer(int bootDelayMs) {
        peerLog_ = Path("peer.log");
        ASSERT_TRUE(peer_.Start({"ip", "netns", "exec", server_, WOL_PEER, kMac, peerLog_,
                                 std::to_string(bootDelayMs), "90"},
                                {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, Path("peer.out"), Path("peer.err")));
        for (int i = 0; i < 300 && ReadPeerLog(peerLog_).ready < 0; ++i) usleep(10000);
        ASSERT_GE(ReadPeerLog(peerLog_).ready, 0) << "peer did not start";
    }

    struct Result {
        int status = -1;
        long long startMs = 0, endMs = 0;
        std::string err;
    };

    // Runs the program headless in the client namespace; `unprivileged` runs it
    // as nobody, with ping sockets allowed in that namespace only.
    Result RunProgram(std::vector<std::string> args, const std::string& program = ZF_BINARY,
                      bool unprivileged = false, long long timeoutMs = 60000) {
        std::vector<std::string> argv = {"ip", "netns", "exec", client_};
        if (unprivileged) {
            NetnsLab::Exec(client_, "sysctl -qw net.ipv4.ping_group_range='0 2147483647'");
            argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     "--inh-caps=-all", "--bounding-set=-net_raw"});
        }
        argv.push_back(program);
        argv.insert(argv.end(), args.begin(), args.end());
        std::string home = home_.path().toStdString();
        std::vector<std::string> env = {
            "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_STATE_HOME=" + home + "/state", "XDG_RUNTIME_DIR=" + home,
            "ASAN_OPTIONS=detect_leaks=0"};
        ChildProcess child;
        Result r;
        EXPECT_TRUE(child.Start(argv, env, Path("out.txt"), Path("err.txt")));
        r.startMs = child.startMs;
        r.status = child.Wait(timeoutMs, &r.endMs);
        r.err = ReadFile(Path("err.txt"));
        return r;
    }

    std::string Path(const std::string& name) { return home_.path().toStdString() + "/" + name; }

    NetnsLab lab_;
    std::string client_, server_, peerLog_;
    QTemporaryDir home_;
    ChildProcess peer_;
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(WakeRun, SleepingServerIsWokenAndTheRunEndsAboutOnePassLater) {
    StartPeer(3000);
    Result r = RunProgram({"server", kServer, "mac", kMac, "retry", std::to_string(kRetryMs)});
    PeerLog log = ReadPeerLog(peerLog_);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GE(log.awake, 0) << "the peer never saw a magic packet";
    // it failed once (red), slowed down, and ended green
    size_t red = r.err.find("server 198.51.100.2: red");
    size_t green = r.err.find("server 198.51.100.2: green");
    ASSERT_NE(red, std::string::npos) << r.err;
    ASSERT_NE(green, std::string::npos) << r.err;
    EXPECT_LT(red, green);
    // a magic packet in every pass, to port 0 with the privilege root has
    ASSERT_GE(log.magic.size(), 2u);
    for (auto& [t, port] : log.magic) EXPECT_EQ(port, 0);
    // slow passes last about 4 stages of which two are skipped: 2 x retry plus 2 waits;
    // the loose bounds allow for a busy machine
    for (size_t i = 1; i < log.magic.size(); ++i) {
        long long gap = log.magic[i].first - log.magic[i - 1].first;
        EXPECT_GT(gap, kRetryMs) << "pass " << i;
        EXPECT_LT(gap, 5 * kRetryMs) << "pass " << i;
    }
    // the last packet went out before the host woke, or in the pass that found it awake
    EXPECT_LT(log.magic.back().first, log.awake + 4 * kRetryMs);
    // done within about one pass after waking (plus worker wait and one second of linger)
    long long afterWake = r.endMs - log.awake;
    EXPECT_GT(afterWake, 0);
    EXPECT_LT(afterWake, 4 * kRetryMs + 1500 + 2000) << r.err;
}

TEST_F(WakeRun, AwakeServerEndsAFastRunInAboutOnePass) {
    for (bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged ? "unprivileged" : "root");
        StartPeer(-1);
        Result r = RunProgram({"server", kServer, "mac", kMac}, ZF_BINARY, unprivileged);
        PeerLog log = ReadPeerLog(peerLog_);
        peer_.Stop();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Count(r.err, "server 198.51.100.2: green"), 1u) << r.err;
        EXPECT_EQ(r.err.find(": red"), std::string::npos) << r.err;
        ASSERT_EQ(log.magic.size(), 1u);
        EXPECT_EQ(log.magic[0].second, unprivileged ? 9 : 0);
        // three short stages and the server's answer, then worker wait and linger
        EXPECT_LT(r.endMs - r.startMs, 4 * kRetryMs + 1500 + 2000) << r.err;
    }
}

TEST_F(WakeRun, UnknownParameterIsReportedOnStandardError) {
    Result r = RunProgram({"foo"}, ZF_BINARY, false, 20000);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Unknown parameter: foo"), std::string::npos) << r.err;
}

}  // namespace
