// A run without a display starts on no Qt platform at all: whatever display
// variables point nowhere and whatever QT_QPA_PLATFORM names (one that does
// not exist too), it tells the same lines and ends with the same code. Runs in
// a network namespace with nothing but loopback.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <poll.h>

#include <QFile>
#include <atomic>
#include <cstring>
#include <thread>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host_lab.h"

namespace {

class HeadlessRun : public HostLab {
protected:
    // An X display number from `first` on with no socket file; inside the
    // namespace no abstract socket or loopback port of the machine's servers
    // is visible. The tests run side by side, so each takes its own range.
    static std::string DeadDisplay(int first = 871) {
        for (int n = first; n < first + 100; ++n) {
            struct stat info {};
            if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &info) != 0) return ":" + std::to_string(n);
        }
        return ":" + std::to_string(first + 100);
    }

    RunResult RunWith(const std::string& ns, const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnv) {
        std::vector<std::string> env = Environment();
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        ChildProcess child;
        RunResult r;
        EXPECT_TRUE(child.Start(ProgramArgv(ns, args), env, Path("out.txt"), Path("err.txt")));
        r.status = child.Wait(20000);
        r.err = Err();
        return r;
    }
};

TEST_F(HeadlessRun, NoPlatformIsLoadedWhateverTheEnvironmentSays) {
    const std::string ns = lab_.Add("h");
    ASSERT_FALSE(ns.empty()) << "ip netns add failed";
    const std::string dead = DeadDisplay();
    struct Variant {
        const char* name;
        std::vector<std::string> env;
    };
    const Variant variants[] = {
        {"a missing platform", {"QT_QPA_PLATFORM=no-such-platform"}},
        {"a dead X display", {"DISPLAY=" + dead, "QT_QPA_PLATFORM=no-such-platform"}},
        {"a dead Wayland display", {"WAYLAND_DISPLAY=wayland-zf-none", "QT_QPA_PLATFORM=no-such-platform"}},
        {"offscreen asked for", {"QT_QPA_PLATFORM=offscreen"}},
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* line;  // one of the lines told
    };
    const Case cases[] = {
        {"no way out", {"status", "server", "198.51.100.2", "mac", "02:5E:10:00:00:02", "timeout", "4000"}, 3,
         "zorbelfink: magic packet not sent: network unreachable\n"},
        {"bad input", {"status", "server", "198.51.100.2", "mac", "02:5E:10:00:00", "frobnicate"}, 2,
         "Unknown parameter: frobnicate\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult plain = RunWith(ns, c.args, {});
        EXPECT_EQ(plain.status, c.status) << plain.err;
        EXPECT_NE(plain.err.find(c.line), std::string::npos) << plain.err;
        for (const Variant& v : variants) {
            const RunResult run = RunWith(ns, c.args, v.env);
            EXPECT_EQ(run.status, plain.status) << v.name << "\n" << run.err;
            EXPECT_EQ(run.err, plain.err) << v.name;
        }
    }
}

// A socket at `path` that takes each connection and closes it at once: a
// display whose server refuses Qt. Bounded by the test's own life.
class RefusingDisplay {
public:
    explicit RefusingDisplay(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd_ < 0 || path.size() >= sizeof(address.sun_path)) return;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd_, 8) != 0) return;
        ok_ = true;
        thread_ = std::thread([this] {
            for (int round = 0; round < 600 && !stop_; ++round) {  // at most a minute
                pollfd ready{fd_, POLLIN, 0};
                if (poll(&ready, 1, 100) > 0)
                    if (const int peer = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); peer >= 0) close(peer);
            }
        });
    }
    ~RefusingDisplay() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        if (ok_) unlink(path_.c_str());
    }
    bool ok() const { return ok_; }

private:
    std::string path_;
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What the dynamic loader loads (LD_DEBUG=files names every object, the
// dlopen'ed ones too): a run without a display, listen mode, --help and
// --version load no GUI library and not the window module; a run whose
// display takes the connection loads the module, and when the display
// refuses Qt the run goes on headless through it, with the same lines.
TEST_F(HeadlessRun, OnlyARunWithADisplayLoadsTheWindowModule) {
    const std::string ns = lab_.Add("g");
    ASSERT_FALSE(ns.empty()) << "ip netns add failed";
    const std::string display = DeadDisplay(1871);
    RefusingDisplay refusing("/tmp/.X11-unix/X" + display.substr(1));
    ASSERT_TRUE(refusing.ok()) << display;
    const std::vector<std::string> bad = {"status", "server", "198.51.100.2", "mac", "02:5E:10:00:00", "frobnicate"};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool screen;  // DISPLAY names the refusing display
        int status;
        bool window;  // the module and Qt's GUI are loaded
    };
    const Case cases[] = {
        {"--version", {"--version"}, true, 0, false},
        {"--help", {"--help"}, true, 0, false},
        {"listen", {"listen", "timeout", "200"}, true, 0, false},
        {"no display", bad, false, 2, false},
        {"a display that refuses Qt", bad, true, 2, true},
    };
    std::string headlessLines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = {"LD_DEBUG=files"};
        if (c.screen) env.push_back("DISPLAY=" + display);
        const RunResult run = RunWith(ns, c.args, env);
        EXPECT_EQ(run.status, c.status) << run.err;
        // The loader's own control: the program's Qt library is always named.
        EXPECT_NE(run.err.find("file=libQt6Core.so"), std::string::npos) << run.err.substr(0, 2000);
        for (const char* gui : {"zorbelfink-window.so", "file=libQt6Gui.so", "file=libQt6Widgets.so"})
            EXPECT_EQ(run.err.find(gui) != std::string::npos, c.window) << gui;
        // Without the loader's lines, what the run told.
        std::string told;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("zorbelfink: ", 0) == 0) told += line + "\n";
        if (c.args == bad && !c.window) headlessLines = told;
        if (c.window) {
            EXPECT_FALSE(headlessLines.empty());
            EXPECT_EQ(told, headlessLines);
        }
    }
}

// A run ends without its teardown: nothing of it (the socket keeper, or what
// frees its memory after the exit) is left in its namespace a moment after
// the exit, and the exit code and every line are there as without it.
TEST_F(HeadlessRun, NothingOfARunOutlivesItsExitForLong) {
    const std::string ns = lab_.Add("x");
    ASSERT_FALSE(ns.empty()) << "ip netns add failed";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* line;  // the last line told, on standard error ("" none)
    };
    const Case cases[] = {
        {"--version", {"--version"}, 0, ""},
        {"bad input", {"status", "server", "198.51.100.2", "mac", "02:5E:10:00:00", "frobnicate"}, 2,
         "zorbelfink: mac '02:5E:10:00:00' is not a MAC address: six pairs of hex digits\n"},
        {"no way out", {"status", "server", "198.51.100.2", "mac", "02:5E:10:00:00:02", "timeout", "4000"}, 3,
         "zorbelfink: magic packet not sent: network unreachable\n"},
        {"listen", {"listen", "timeout", "100"}, 0, "zorbelfink: time is up, 0 magic packet(s) seen\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunWith(ns, c.args, {});
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string line = c.line;
        EXPECT_EQ(run.err.size() >= line.size() ? run.err.substr(run.err.size() - line.size()) : run.err, line);
        if (c.args.front() == "--version") {
            EXPECT_EQ(ReadFile(Path("out.txt")).rfind("zorbelfink ", 0), 0u);
        }
        std::string left = "?";
        for (int i = 0; i < 50 && !left.empty(); ++i) {  // half a second at most
            left = RunOutput("ip netns pids " + ns);
            if (!left.empty()) usleep(10000);
        }
        EXPECT_EQ(left, "") << "still in the namespace after the exit";
    }
}

// A display that listens (a socket in the runtime folder, named by
// WAYLAND_DISPLAY) sends the run to its window module; a copy of the program
// whose module is missing or broken says so once and runs headless, with the
// lines and the exit code of a run without a display.
TEST_F(HeadlessRun, WithoutItsWindowModuleARunSaysSoOnceAndGoesOnHeadless) {
    const std::string ns = lab_.Add("m");
    ASSERT_FALSE(ns.empty()) << "ip netns add failed";
    const std::string folder = Path("copy");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string program = folder + "/zorbelfink";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZF_BINARY), QString::fromStdString(program)));
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    const std::string module = folder + "/zorbelfink-window.so";

    // The runtime folder is the lab's home; nothing ever answers on the socket.
    const int display = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(display, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("wayland-zf-listens");
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    ASSERT_EQ(bind(display, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
    ASSERT_EQ(listen(display, 8), 0);
    const std::vector<std::string> screen = {"WAYLAND_DISPLAY=wayland-zf-listens"};

    auto runCopy = [&](const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> full = Environment();
        full.insert(full.end(), env.begin(), env.end());
        ChildProcess child;
        RunResult r;
        EXPECT_TRUE(child.Start(ProgramArgv(ns, args, RunAs::Root, program), full, Path("out.txt"), Path("err.txt")));
        r.status = child.Wait(20000);
        r.err = Err();
        return r;
    };
    struct Module {
        const char* name;
        const char* bytes;  // null: no file
        const char* why;    // the loader's words
    };
    const Module modules[] = {
        {"missing", nullptr, "cannot open shared object file"},
        {"broken", "not a shared object\n", "file too short"},
    };
    const std::string noWindow = "zorbelfink: no window (the window module cannot be loaded: " + module + ": ";
    for (const Module& m : modules) {
        SCOPED_TRACE(m.name);
        unlink(module.c_str());
        if (m.bytes != nullptr) {
            QFile file(QString::fromStdString(module));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(m.bytes);
        }
        // A run: what a run without a display tells, with one line more (after
        // the parser's own notes, which come before any choice of window).
        const std::vector<std::string> bad = {"status", "server", "198.51.100.2", "mac", "02:5E:10:00:00", "frobnicate"};
        const RunResult plain = runCopy(bad, {});
        ASSERT_EQ(plain.status, 2) << plain.err;
        const RunResult run = runCopy(bad, screen);
        EXPECT_EQ(run.status, plain.status) << run.err;
        const size_t at = run.err.find(noWindow);
        ASSERT_NE(at, std::string::npos) << run.err;
        EXPECT_TRUE(at == 0 || run.err[at - 1] == '\n') << run.err;
        const size_t end = run.err.find('\n', at);
        ASSERT_NE(end, std::string::npos) << run.err;
        const std::string line = run.err.substr(at, end + 1 - at);
        EXPECT_NE(line.find(m.why), std::string::npos) << line;
        const std::string tail = "); the run goes on without one\n";
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
        EXPECT_EQ(std::string(run.err).erase(at, line.size()), plain.err);
        // Configuration mode: its own line names the reason, and nothing more.
        const RunResult config = runCopy({"server", "198.51.100.2", "gui"}, screen);
        EXPECT_EQ(config.status, 0) << config.err;
        const std::string needs =
            "zorbelfink: configuration mode needs a screen (the window module cannot be loaded: " + module + ": ";
        EXPECT_EQ(config.err.rfind(needs, 0), 0u) << config.err;
        EXPECT_EQ(std::count(config.err.begin(), config.err.end(), '\n'), 1) << config.err;
    }
    close(display);
}

}  // namespace
