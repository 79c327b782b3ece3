// A copy of the program that carries cap_net_raw+ep, run as nobody in a
// network namespace where only a raw socket can ping: from 50 ms after exec
// to its end no thread holds a capability and no_new_privs is set, in every
// mode, and the run still wakes and confirms the server with the sockets it
// opened before it gave the capability up.
#include <gtest/gtest.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <sstream>

#include "tests/support/program_run.h"
#include "tests/support/netns.h"
#include "tests/support/wire_tap.h"

namespace {

const char* kMac = "02:5E:10:00:00:02";
const char* kServer = "198.51.100.2";
constexpr uid_t kNobody = 65534;

// The capability lines of one thread's /proc status, and whether they hold
// nothing: every set empty and no_new_privs on. Empty lines: the thread is gone.
std::string PrivilegeLines(const std::string& status, bool* clean) {
    std::istringstream in(status);
    std::string line, lines;
    int zero = 0;
    bool noNewPrivs = false;
    while (std::getline(in, line)) {
        for (const char* key : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"}) {
            if (line.rfind(key, 0) != 0) continue;
            lines += line + "\n";
            if (std::strtoull(line.c_str() + 7, nullptr, 16) == 0) ++zero;
        }
        if (line.rfind("NoNewPrivs:", 0) == 0) {
            lines += line + "\n";
            noNewPrivs = std::atoi(line.c_str() + 11) == 1;
        }
    }
    *clean = zero == 4 && noNewPrivs;
    return lines;
}

struct PrivilegeWatch {
    long long execMs = -1;        // when the process was first seen running the copy
    long long mainMs = -1;        // when main had begun: the stop signals blocked, its first step
    long long firstCleanMs = -1;  // after exec, when every thread was first seen holding nothing
    int checked = 0;              // thread samples taken from 50 ms after exec
    int loading = 0;              // of those, samples while main had only just begun (see below)
    std::string firstLines;       // the main thread's first sample after exec
    std::string lastLines;        // and its last
    std::string breach;           // the first checked sample that held something
};

std::string ExeOf(pid_t pid) {
    char target[4096] = {};
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

bool StopSignalsBlocked(const std::string& status) {
    const size_t at = status.find("\nSigBlk:");
    if (at == std::string::npos) return false;
    const unsigned long long mask = std::strtoull(status.c_str() + at + 8, nullptr, 16);
    const unsigned long long stop = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1));
    return (mask & stop) == stop;
}

// Samples every thread of `child` every 2 ms until it ends; its exit status,
// or -1 when it had to be ended after `timeoutMs`. Samples from 50 ms after
// exec are checked. Loading the libraries of the sanitizer build alone can
// take that long on a busy machine, and nothing of ours runs then, so a
// sample is checked only from 10 ms after main began (main's first step
// blocks the stop signals; its second is the privileged phase).
int WatchPrivileges(ChildProcess& child, const std::string& program, long long timeoutMs, PrivilegeWatch* watch) {
    const std::string proc = "/proc/" + std::to_string(child.pid);
    for (;;) {
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        const long long now = MonotonicMs() - child.startMs;
        if (now > timeoutMs) {
            child.Stop();
            return -1;
        }
        if (watch->execMs < 0 && ExeOf(child.pid) == program) {
            watch->execMs = now;
            // Blocked already at exec: main cannot be told apart, so exec counts.
            if (StopSignalsBlocked(ReadFile(proc + "/status"))) watch->mainMs = now;
        }
        if (watch->execMs >= 0) {
            if (watch->mainMs < 0 && StopSignalsBlocked(ReadFile(proc + "/status"))) watch->mainMs = now;
            const bool checking = now >= watch->execMs + 50 && watch->mainMs >= 0;
            const bool justBegun = checking && now < watch->mainMs + 10;
            bool allClean = true;
            if (DIR* folder = opendir((proc + "/task").c_str())) {
                while (dirent* entry = readdir(folder)) {
                    if (entry->d_name[0] == '.') continue;
                    bool clean = false;
                    const std::string lines =
                        PrivilegeLines(ReadFile(proc + "/task/" + entry->d_name + "/status"), &clean);
                    if (lines.empty()) continue;
                    const bool main = std::string(entry->d_name) == std::to_string(child.pid);
                    if (main && watch->firstLines.empty()) watch->firstLines = lines;
                    if (main) watch->lastLines = lines;
                    allClean = allClean && clean;
                    if (!checking) continue;
                    if (justBegun) {
                        ++watch->loading;
                        continue;
                    }
                    ++watch->checked;
                    if (!clean && watch->breach.empty())
                        watch->breach = "thread " + std::string(entry->d_name) + " at " +
                                        std::to_string(now - watch->execMs) + " ms after exec (main at " +
                                        std::to_string(watch->mainMs - watch->execMs) + " ms):\n" + lines;
                }
                closedir(folder);
            }
            if (allClean && watch->firstCleanMs < 0) watch->firstCleanMs = now - watch->execMs;
        }
        usleep(2000);
    }
}

// A listening TCP socket made inside `ns` (a socket keeps its namespace).
int ListenIn(const std::string& ns, int port) {
    NetnsEnter inside(ns);
    if (!inside.ok()) return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || listen(fd, 8) != 0)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

std::vector<long long> MagicPortsOf(const std::string& log, std::vector<int>* ports) {
    std::vector<long long> times;
    std::istringstream in(log);
    std::string word;
    while (in >> word) {
        long long t = 0;
        in >> t;
        if (word == "magic") {
            int port = -1;
            in >> port;
            times.push_back(t);
            ports->push_back(port);
        }
        if (word == "echo") {
            int id = 0, seq = 0;
            in >> id >> seq;
        }
    }
    return times;
}

long long AwakeOf(const std::string& log) {
    const size_t at = log.find("awake ");
    return at == std::string::npos ? -1 : std::atoll(log.c_str() + at + 6);
}

// The program's host has two links: the server's (198.51.100.0/25) and a
// far one that carries the default route, so a broadcast sent the default
// way would miss the server.
class LeastPrivilege : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunsAsRoot()) GTEST_SKIP() << "needs root to make network namespaces and set capabilities";
        if (RunQuiet("command -v setcap") != 0 || RunQuiet("command -v setpriv") != 0)
            GTEST_SKIP() << "setcap or setpriv missing (scripts/setup.sh installs them)";
        client_ = lab_.Add("c");
        server_ = lab_.Add("s");
        far_ = lab_.Add("f");
        ASSERT_FALSE(client_.empty() || server_.empty() || far_.empty());
        const std::string veth = "zfl" + std::to_string(getpid() % 100000);
        serverLink_ = veth + "b";
        farLink_ = veth + "d";
        for (const std::string& ns : {client_, server_, far_}) {
            NetnsLab::Exec(ns, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1");
            NetnsLab::Exec(ns, "sysctl -qw net.ipv6.conf.default.disable_ipv6=1");
        }
        ASSERT_TRUE(NetnsLab::Ip(client_, "link add " + veth + "a type veth peer name " + serverLink_ + " netns " + server_));
        ASSERT_TRUE(NetnsLab::Ip(client_, "link add " + veth + "c type veth peer name " + farLink_ + " netns " + far_));
        ASSERT_TRUE(NetnsLab::Ip(server_, "link set " + serverLink_ + " address " + kMac));
        ASSERT_TRUE(NetnsLab::Ip(client_, "addr add 198.51.100.1/25 dev " + veth + "a"));
        ASSERT_TRUE(NetnsLab::Ip(server_, "addr add 198.51.100.2/25 dev " + serverLink_));
        ASSERT_TRUE(NetnsLab::Ip(client_, "addr add 198.51.100.129/25 dev " + veth + "c"));
        ASSERT_TRUE(NetnsLab::Ip(far_, "addr add 198.51.100.130/25 dev " + farLink_));
        for (const auto& [ns, link] : {std::pair{client_, veth + "a"}, {client_, veth + "c"}, {server_, serverLink_},
                                       {far_, farLink_}})
            ASSERT_TRUE(NetnsLab::Ip(ns, "link set " + link + " up"));
        ASSERT_TRUE(NetnsLab::Ip(client_, "route add default via 198.51.100.130"));
        // Only a raw socket can ping here, as on Debian.
        ASSERT_TRUE(NetnsLab::Exec(client_, "sysctl -qw net.ipv4.ping_group_range='1 0'"));

        ASSERT_TRUE(home_.isValid());
        chmod(home_.path().toLocal8Bit().constData(), 0777);
        // A root-owned folder nobody may write to, so the history goes to the state folder.
        const std::string folder = Path("bin");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        program_ = folder + "/zorbelfink";
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZF_BINARY), QString::fromStdString(program_)));
        chmod(program_.c_str(), 0755);
        ASSERT_TRUE(RunQuiet("setcap cap_net_raw+ep " + program_) == 0) << "setcap failed";
    }

    void StartPeer(int bootDelayMs) {
        peerLog_ = Path("peer.log");
        ASSERT_TRUE(peer_.Start({"ip", "netns", "exec", server_, WOL_PEER, kMac, peerLog_,
                                 std::to_string(bootDelayMs), "90"},
                                {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, Path("peer.out"), Path("peer.err")));
        for (int i = 0; i < 300 && ReadFile(peerLog_).find("ready") == std::string::npos; ++i) usleep(10000);
        ASSERT_NE(ReadFile(peerLog_).find("ready"), std::string::npos) << "peer did not start";
    }

    // `launcher` goes before the program: by default setpriv as nobody.
    bool StartProgram(ChildProcess& child, const std::vector<std::string>& args,
                      std::vector<std::string> launcher = {}) {
        if (launcher.empty())
            launcher = {"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                        "--clear-groups"};
        std::vector<std::string> argv = {"ip", "netns", "exec", client_};
        argv.insert(argv.end(), launcher.begin(), launcher.end());
        argv.push_back(program_);
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string home = home_.path().toStdString();
        // Leak checking cannot attach to a process that is not dumpable, as one
        // started from a file with capabilities is.
        return child.Start(argv,
                           {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                            "XDG_STATE_HOME=" + home + "/state", "ASAN_OPTIONS=detect_leaks=0"},
                           Path("out.txt"), Path("err.txt"));
    }

    std::string Path(const std::string& name) { return home_.path().toStdString() + "/" + name; }

    NetnsLab lab_;
    std::string client_, server_, far_, serverLink_, farLink_, peerLog_, program_;
    QTemporaryDir home_;
    ChildProcess peer_;
};

// Its bounds (50 ms to the drop, 3 s to a refused start's end) lie close to
// what a loaded machine shows for the sanitizer build: these run alone.
class LeastPrivilegeTimed : public LeastPrivilege {};

TEST_F(LeastPrivilegeTimed, NoCapabilityFromFiftyMsAfterExecInEveryModeAndTheRunStillConfirms) {
    struct Mode {
        const char* name;
        std::vector<std::string> args;
        int bootDelayMs;  // <0: the server is awake from the start
        int listenPort;   // 0: none
    };
    const Mode modes[] = {
        {"run", {"retry", "1200"}, 1500, 0},
        {"quick", {"quick", "linger", "0"}, 1500, 0},
        {"service 445", {"service", "445"}, -1, 445},
        {"wakeport 0", {"wakeport", "0"}, -1, 0},
    };
    const bool tshark = RunQuiet("command -v tshark") == 0;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        int listener = mode.listenPort > 0 ? ListenIn(server_, mode.listenPort) : -1;
        if (mode.listenPort > 0) {
            ASSERT_GE(listener, 0);
        }
        StartPeer(mode.bootDelayMs);
        WireTap near(server_, serverLink_);
        WireTap far(far_, farLink_);
        ASSERT_TRUE(near.ok() && far.ok());
        std::vector<std::string> args = {"server", kServer, "mac", kMac, "status"};
        args.insert(args.end(), mode.args.begin(), mode.args.end());
        ChildProcess child;
        ASSERT_TRUE(StartProgram(child, args));
        PrivilegeWatch watch;
        const int status = WatchPrivileges(child, program_, 30000, &watch);
        const long long endMs = MonotonicMs();
        const std::string err = ReadFile(Path("err.txt"));
        const std::string log = ReadFile(peerLog_);
        peer_.Stop();
        if (listener >= 0) close(listener);

        EXPECT_EQ(status, 0) << err;
        EXPECT_NE(err.find("server 198.51.100.2: green"), std::string::npos) << err;
        ASSERT_GE(watch.execMs, 0) << "the copy was never seen running";
        EXPECT_GE(watch.checked, 20) << "too few samples to tell";
        EXPECT_EQ(watch.breach, "") << "first sample:\n" << watch.firstLines;
        std::printf("[ figure ] %s: seen at exec:\n%smain began %lld ms and every thread held nothing %lld ms "
                    "after exec (%d samples waited for main); at the end:\n%s",
                    mode.name, watch.firstLines.c_str(), watch.mainMs - watch.execMs, watch.firstCleanMs,
                    watch.loading, watch.lastLines.c_str());

        // Every magic packet went to port 0 and left by the server's link only.
        std::vector<int> ports;
        const std::vector<long long> magic = MagicPortsOf(log, &ports);
        ASSERT_GE(magic.size(), 1u) << log;
        for (int port : ports) EXPECT_EQ(port, 0);
        std::vector<Frame> frames = near.Collect(100, 1024);
        std::vector<Frame> broadcasts;
        for (const Frame& frame : frames) {
            const std::vector<UdpDatagram> d = UdpDatagramsOf({frame});
            if (!d.empty() && d[0].destination == 0xFFFFFFFFu) broadcasts.push_back(frame);
        }
        EXPECT_EQ(broadcasts.size(), magic.size());
        for (const UdpDatagram& d : UdpDatagramsOf(far.Collect(50, 1024)))
            EXPECT_NE(d.destination, 0xFFFFFFFFu) << "a magic packet left by the default route";
        if (mode.bootDelayMs >= 0) {
            const long long awake = AwakeOf(log);
            ASSERT_GE(awake, 0) << log;
            // One pass of 1.2 s and the linger of 1 s at most, or quick's tenths.
            EXPECT_LT(endMs - awake, mode.args[0] == "quick" ? 1000 : 4 * 1200 + 1500 + 2000) << err;
        }
        if (!tshark || broadcasts.empty()) continue;
        char path[] = "/tmp/zf-least-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_TRUE(WritePcap(path, {broadcasts[0]}));
        const std::string decoded =
            RunOutput(std::string("tshark -r ") + path + " -Y wol -T fields -e udp.dstport -e wol.mac");
        unlink(path);
        EXPECT_EQ(decoded.substr(0, 20), "0\t02:5e:10:00:00:02,") << decoded;
    }
}

// A file that carries the capability, in a process that cannot give it up:
// the run says so once and stops at once, before it sends or reads anything.
TEST_F(LeastPrivilegeTimed, CapabilityThatCannotBeGivenUpStopsTheRunWithOneWord) {
    struct Case {
        bool status;
        int exitCode;
    };
    const Case cases[] = {{true, 3}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status ? "with status" : "without status");
        StartPeer(-1);
        WireTap near(server_, serverLink_);
        ASSERT_TRUE(near.ok());
        std::vector<std::string> args = {"server", kServer, "mac", kMac};
        if (c.status) args.push_back("status");
        ChildProcess child;
        ASSERT_TRUE(StartProgram(child, args, {CAPSET_REFUSED, std::to_string(kNobody)}));
        long long endMs = 0;
        const int status = child.Wait(20000, &endMs);
        const std::string err = ReadFile(Path("err.txt"));
        peer_.Stop();
        EXPECT_EQ(status, c.exitCode) << err;
        EXPECT_EQ(err,
                  "zorbelfink: cannot give up CAP_NET_RAW (dropping CAP_NET_RAW: Operation not permitted); "
                  "the run stops rather than go on with it\n");
        EXPECT_EQ(ReadFile(Path("out.txt")), "");
        EXPECT_LT(endMs - child.startMs, 3000);
        int sent = 0;
        for (const Frame& frame : near.Collect(100, 256)) {
            size_t length = 0;
            const unsigned char* ip = IpPacketOf(frame, &length);
            if (ip != nullptr && ip[12] == 198 && ip[13] == 51 && ip[14] == 100 && ip[15] == 1) ++sent;
        }
        EXPECT_EQ(sent, 0) << "the run sent something";
    }
}

// The keeper (see probes/socket_keeper.h) of one process: the child named so, or -1.
pid_t KeeperOf(pid_t pid) {
    std::istringstream children(ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    pid_t child = -1;
    while (children >> child)
        if (ReadFile("/proc/" + std::to_string(child) + "/comm") == "zf-socket-keep\n") return child;
    return -1;
}

// The keeper holds the sockets for as long as the program runs and no
// longer: not past its normal end, nor past a SIGKILL, which leaves it no
// time to say goodbye. Ctrl+C (to the whole process group) does not end it
// before the program's own clean end. It holds no capability either.
TEST_F(LeastPrivilege, TheKeeperEndsWithTheProgramHoweverItEnds) {
    // Orphans come to this process, which can then tell when one has ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    struct Case {
        const char* name;
        const char* server;  // .3 answers nothing: the run goes on until it is ended
        int signal;          // 0: the run ends by itself
    };
    const Case cases[] = {
        {"killed", "198.51.100.3", SIGKILL},
        {"Ctrl+C", "198.51.100.3", SIGINT},
        {"its own end", kServer, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child;
        ASSERT_TRUE(StartProgram(child, {"server", c.server, "mac", kMac, "quick", "linger", "0"}));
        pid_t keeper = -1;
        for (int i = 0; i < 400 && keeper < 0 && kill(child.pid, 0) == 0; ++i) {
            keeper = KeeperOf(child.pid);
            if (keeper < 0) usleep(5000);
        }
        ASSERT_GT(keeper, 0) << "no keeper seen";
        const std::string status = ReadFile("/proc/" + std::to_string(keeper) + "/status");
        bool clean = false;
        PrivilegeLines(status, &clean);
        EXPECT_TRUE(clean) << status;
        EXPECT_TRUE(StopSignalsBlocked(status)) << status;
        if (c.signal == SIGINT) {
            kill(keeper, SIGINT);  // as the terminal sends it to every process of the group
            usleep(100 * 1000);
            const std::string after = ReadFile("/proc/" + std::to_string(keeper) + "/status");
            // Sleeping or, busy with a frame of quick's, running: not ended.
            const bool alive = after.find("\nState:\tS") != std::string::npos ||
                               after.find("\nState:\tR") != std::string::npos;
            EXPECT_TRUE(alive) << "the keeper ended before the program\n" << after;
        }
        if (c.signal != 0) kill(child.pid, c.signal);
        long long endMs = 0;
        const int exit = child.Wait(20000, &endMs);
        if (c.signal != SIGKILL) {
            EXPECT_EQ(exit, 0) << ReadFile(Path("err.txt"));
        }
        int reaped = 0;
        while (reaped == 0 && MonotonicMs() - endMs < 1000) {
            reaped = waitpid(keeper, nullptr, WNOHANG);
            if (reaped == 0) usleep(2000);
        }
        EXPECT_EQ(reaped, keeper) << "the keeper outlived the program by a second";
        if (reaped != keeper) {
            kill(keeper, SIGKILL);
            waitpid(keeper, nullptr, 0);
        }
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
}

}  // namespace
