// A run without a display starts on no Qt platform at all: whatever display
// variables point nowhere and whatever QT_QPA_PLATFORM names (one that does
// not exist too), it tells the same lines and ends with the same code. Runs in
// a network namespace with nothing but loopback.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/host_lab.h"

namespace {

class HeadlessRun : public HostLab {
protected:
    // An X display number with no socket file; inside the namespace no
    // abstract socket or loopback port of the machine's servers is visible.
    static std::string DeadDisplay() {
        for (int n = 871; n < 971; ++n) {
            struct stat info {};
            if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &info) != 0) return ":" + std::to_string(n);
        }
        return ":971";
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
