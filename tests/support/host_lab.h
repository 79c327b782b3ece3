#pragma once
// The lab for runs of the built program against test hosts: network
// namespaces of the test's own (see NetnsLab), a sleeping host (wol_peer) in
// one of them, a temporary home, and the program started in another with an
// environment of its own. Each lab's namespaces and files are its own, so
// tests on separate labs may run side by side.
// Needs ZF_BINARY (the program) and WOL_PEER (the sleeping host) defined.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/netns.h"
#include "tests/support/program_run.h"

inline const std::string kToolPath = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

// How often `what` occurs in `text`.
inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Who runs the program.
enum class RunAs {
    Root,
    // nobody, without CAP_NET_RAW, with ping sockets allowed in its namespace
    Nobody,
    // nobody, without CAP_NET_RAW, with ping sockets left at the kernel's "1 0"
    NobodyWithoutPingSockets,
};

// How the sleeping host treats ARP while asleep (see wol_peer).
enum class PeerArp {
    Answers,   // it still answers ARP: only its ICMP sleeps
    Silent,    // it answers nothing until woken, as a sleeping NIC
    Announce,  // silent, and one gratuitous ARP at wake
    Chatter,   // answers ARP, and sends frames from its MAC all along
};

class HostLab : public ::testing::Test {
protected:
    struct RunResult {
        int status = -1;  // exit status, -1 when it had to be ended
        long long startMs = 0, endMs = 0;
        std::string err;
        long long TookMs() const { return endMs - startMs; }
    };

    void SetUp() override {
        if (!RunsAsRoot()) GTEST_SKIP() << "needs root to make network namespaces";
        ASSERT_TRUE(home_.isValid());
        // nobody writes here too
        chmod(home_.path().toLocal8Bit().constData(), 0777);
    }

    // The program's host (client_) and the server (server_, whose link has
    // `serverMac`), joined by a veth pair; the client's default route leads
    // over it to the server.
    void JoinTwoHosts(const std::string& serverMac) {
        client_ = lab_.Add("c");
        server_ = lab_.Add("s");
        ASSERT_FALSE(client_.empty() || server_.empty()) << "ip netns add failed";
        const std::string veth = "zfe" + std::to_string(getpid() % 100000);
        serverLink_ = veth + "b";
        ASSERT_TRUE(NetnsLab::Ip(client_, "link add " + veth + "a type veth peer name " + serverLink_ +
                                              " netns " + server_));
        ASSERT_TRUE(NetnsLab::Ip(client_, "addr add 198.51.100.1/24 dev " + veth + "a"));
        ASSERT_TRUE(NetnsLab::Ip(client_, "link set " + veth + "a up"));
        // A sleeping host sends nothing: no IPv6 chatter from its link coming
        // up, which the program would rightly take for signs of life.
        ASSERT_TRUE(NetnsLab::Exec(server_, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 "
                                            "net.ipv6.conf.default.disable_ipv6=1"));
        ASSERT_TRUE(NetnsLab::Ip(server_, "link set " + serverLink_ + " address " + serverMac));
        ASSERT_TRUE(NetnsLab::Ip(server_, "addr add 198.51.100.2/24 dev " + serverLink_));
        ASSERT_TRUE(NetnsLab::Ip(server_, "link set " + serverLink_ + " up"));
        ASSERT_TRUE(NetnsLab::Ip(client_, "route add default via 198.51.100.2"));
    }

    // Starts the sleeping host in server_: it answers pings `bootDelayMs` after
    // the first magic packet for `mac` (awake from the start when negative).
    // A peer still running from an earlier call is ended first, and both
    // sides forget their neighbours, as after hours of sleep.
    void StartPeer(const std::string& mac, long long bootDelayMs, PeerArp arp = PeerArp::Answers) {
        peer_.Stop();
        ASSERT_TRUE(NetnsLab::Ip(client_, "neigh flush all"));
        ASSERT_TRUE(NetnsLab::Ip(server_, "neigh flush all"));
        peerLog_ = Path("peer.log");
        // an earlier peer's "ready" must not pass for this one's
        unlink(peerLog_.c_str());
        const char* arpWord = arp == PeerArp::Answers ? "answers"
                              : arp == PeerArp::Silent ? "silent"
                              : arp == PeerArp::Chatter ? "chatter"
                                                        : "announce";
        ASSERT_TRUE(peer_.Start({"ip", "netns", "exec", server_, WOL_PEER, mac, peerLog_,
                                 std::to_string(bootDelayMs), "90", arpWord},
                                {kToolPath}, Path("peer.out"), Path("peer.err")));
        for (int i = 0; i < 300 && !PeerReady(); ++i) usleep(10000);
        ASSERT_TRUE(PeerReady()) << "peer did not start";
    }
    std::string PeerLogText() const { return peerLog_.empty() ? std::string() : ReadFile(peerLog_); }
    // The magic packets the peer has seen so far.
    int MagicPacketsSeen() const {
        int n = 0;
        std::istringstream in(PeerLogText());
        for (std::string line; std::getline(in, line);) n += line.rfind("magic ", 0) == 0;
        return n;
    }

    // The program's environment: the temporary home for every folder it
    // writes, no display unless one is given, no leak report.
    std::vector<std::string> Environment(const std::string& display = "") const {
        const std::string home = home_.path().toStdString();
        std::vector<std::string> env = {kToolPath,
                                        "HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home + "/config",
                                        "XDG_STATE_HOME=" + home + "/state",
                                        "XDG_RUNTIME_DIR=" + home,
                                        "ASAN_OPTIONS=detect_leaks=0"};
        if (!display.empty()) env.push_back("DISPLAY=" + display);
        return env;
    }

    // The command line that runs something in namespace `ns` as `who`, up to
    // the program itself.
    static std::vector<std::string> InNamespace(const std::string& ns, RunAs who = RunAs::Root) {
        std::vector<std::string> argv = {"ip", "netns", "exec", ns};
        if (who == RunAs::Root) return argv;
        const std::string groups = who == RunAs::Nobody ? "0 2147483647" : "1 0";
        EXPECT_TRUE(NetnsLab::Exec(ns, "sysctl -qw net.ipv4.ping_group_range='" + groups + "'"))
            << "ping_group_range in " << ns;
        argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all",
                                 "--bounding-set=-net_raw"});
        return argv;
    }

    // The command line of `program` with `args` in namespace `ns`.
    static std::vector<std::string> ProgramArgv(const std::string& ns, const std::vector<std::string>& args,
                                                RunAs who = RunAs::Root, const std::string& program = ZF_BINARY) {
        std::vector<std::string> argv = InNamespace(ns, who);
        argv.push_back(program);
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    // Starts `argv` with the program's environment; its output goes to
    // out.txt and err.txt in the home.
    bool Start(ChildProcess& child, const std::vector<std::string>& argv, const std::string& display = "") {
        return child.Start(argv, Environment(display), Path("out.txt"), Path("err.txt"));
    }

    // Runs `argv` to its end (at most `timeoutMs`); `during` runs meanwhile.
    RunResult Run(const std::vector<std::string>& argv, long long timeoutMs = 60000,
                  const std::function<void(ChildProcess&)>& during = {}) {
        ChildProcess child;
        RunResult r;
        EXPECT_TRUE(Start(child, argv));
        if (during) during(child);
        r.startMs = child.startMs;
        r.status = child.Wait(timeoutMs, &r.endMs);
        r.err = Err();
        return r;
    }

    std::string Path(const std::string& name) const { return home_.path().toStdString() + "/" + name; }
    std::string Err() const { return ReadFile(Path("err.txt")); }

    NetnsLab lab_;
    std::string client_, server_;
    std::string serverLink_;  // the server's end of the veth pair
    QTemporaryDir home_;
    ChildProcess peer_;

private:
    bool PeerReady() const { return PeerLogText().find("ready") != std::string::npos; }
    std::string peerLog_;
};
