// A run without a display starts on no Qt platform at all: whatever display
// variables point nowhere and whatever QT_QPA_PLATFORM names (one that does
// not exist too), it tells the same lines and ends with the same code. Runs in
// a network namespace with nothing but loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/support/netns.h"

namespace {

struct Variant {
    const char* name;
    std::vector<std::string> env;  // besides the home and PATH
};

struct Outcome {
    std::string err;
    int code = -1;
};

class HeadlessRun : public testing::Test {
   protected:
    void SetUp() override {
        if (!RunsAsRoot()) GTEST_SKIP() << "needs root to make a network namespace";
        ASSERT_TRUE(home_.isValid());
        chmod(home_.path().toLocal8Bit().constData(), 0777);
        ns_ = lab_.Add("h");
        ASSERT_FALSE(ns_.empty()) << "ip netns add failed";
    }

    // An X display number with no socket file; inside the namespace no
    // abstract socket or loopback port of the machine's servers is visible.
    static std::string DeadDisplay() {
        for (int n = 871; n < 971; ++n) {
            struct stat info {};
            if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &info) != 0) return ":" + std::to_string(n);
        }
        return ":971";
    }

    Outcome Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
        const std::string home = home_.path().toStdString();
        std::vector<std::string> env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home + "/config", "XDG_STATE_HOME=" + home + "/state",
                                        "XDG_RUNTIME_DIR=" + home, "ASAN_OPTIONS=detect_leaks=0"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> argv = {"ip", "netns", "exec", ns_, ZF_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child;
        Outcome run;
        if (!child.Start(argv, env, home + "/out.txt", home + "/err.txt")) return run;
        run.code = child.Wait(20000);
        run.err = ReadFile(home + "/err.txt");
        return run;
    }

    NetnsLab lab_;
    QTemporaryDir home_;
    std::string ns_;
};

TEST_F(HeadlessRun, NoPlatformIsLoadedWhateverTheEnvironmentSays) {
    const std::string dead = DeadDisplay();
    const Variant variants[] = {
        {"a missing platform", {"QT_QPA_PLATFORM=no-such-platform"}},
        {"a dead X display", {"DISPLAY=" + dead, "QT_QPA_PLATFORM=no-such-platform"}},
        {"a dead Wayland display", {"WAYLAND_DISPLAY=wayland-zf-none", "QT_QPA_PLATFORM=no-such-platform"}},
        {"offscreen asked for", {"QT_QPA_PLATFORM=offscreen"}},
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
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
        const Outcome plain = Start(c.args, {});
        EXPECT_EQ(plain.code, c.code) << plain.err;
        EXPECT_NE(plain.err.find(c.line), std::string::npos) << plain.err;
        for (const Variant& v : variants) {
            const Outcome run = Start(c.args, v.env);
            EXPECT_EQ(run.code, plain.code) << v.name << "\n" << run.err;
            EXPECT_EQ(run.err, plain.err) << v.name;
        }
    }
}

}  // namespace
