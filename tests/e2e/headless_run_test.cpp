// A run without a display starts on no Qt platform at all: whatever display
// variables point nowhere and whatever QT_QPA_PLATFORM names (one that does
// not exist too), it tells the same lines and ends with the same code. Runs in
// a network namespace with nothing but loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
