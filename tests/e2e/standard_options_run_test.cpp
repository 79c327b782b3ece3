// The built program answers --help and --version headless, before Qt's GUI
// starts: the platform is set to one that does not exist, so building the
// QApplication (and so anything that could send a packet) would abort the run.
// As root the program also runs in a network namespace of its own, empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "tests/support/program_run.h"

namespace {

struct Answer {
    int status = -1;
    long long ms = 0;
    std::string out, err;
};

// Runs the program with its own empty home; its output goes to `scratch`, or
// standard output to `outFile` when one is given.
Answer RunHeadless(const std::vector<std::string>& args, const QString& home, const QString& scratch,
                   const std::string& outFile = {}) {
    const std::string h = home.toStdString();
    const std::string out = outFile.empty() ? scratch.toStdString() + "/out.txt" : outFile;
    const std::string err = scratch.toStdString() + "/err.txt";
    std::vector<std::string> argv;
    if (geteuid() == 0) argv = {"unshare", "--net", "--"};
    argv.push_back(ZF_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child;
    Answer a;
    EXPECT_TRUE(child.Start(argv,
                            {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config",
                             "XDG_STATE_HOME=" + h + "/state", "QT_QPA_PLATFORM=no-such-platform",
                             "ASAN_OPTIONS=detect_leaks=1"},
                            out, err));
    a.status = child.Wait(10000);
    a.ms = MonotonicMs() - child.startMs;
    if (outFile.empty()) a.out = ReadFile(out);
    a.err = ReadFile(err);
    return a;
}

}  // namespace

TEST(StandardOptionRuns, HelpAndVersionAnswerOnStandardOutputAndExitZero) {
    struct Case {
        std::vector<std::string> args;
        bool usage;
    };
    const Case cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--version"}, false},
        {{"-V"}, false},
        {{"-h", "server", "198.51.100.2", "mac", "02:5E:10:00:00:02"}, true},
    };
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        QTemporaryDir home(top.path() + QStringLiteral("/home-XXXXXX"));
        ASSERT_TRUE(home.isValid());
        const Answer a = RunHeadless(c.args, home.path(), top.path());
        EXPECT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(a.err, "");
        EXPECT_LT(a.ms, 5000);
        if (c.usage) {
            EXPECT_EQ(a.out.rfind("Usage: zorbelfink ", 0), 0u) << a.out;
            EXPECT_NE(a.out.find("man zorbelfink"), std::string::npos) << a.out;
        } else {
            const std::string first = "zorbelfink " + std::string(ZF_PROJECT_VERSION) + "\nQt 6.";
            EXPECT_EQ(a.out.rfind(first, 0), 0u) << a.out;
            EXPECT_EQ(a.out.find('\n', first.size()), a.out.size() - 1) << a.out;
        }
        // Nothing of a run happened: no history, no entry, no runtime folder.
        EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
}

TEST(StandardOptionRuns, AnswersThatCannotBeWrittenExitOne) {
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    for (const char* option : {"--help", "-V"}) {
        SCOPED_TRACE(option);
        QTemporaryDir home(top.path() + QStringLiteral("/home-XXXXXX"));
        ASSERT_TRUE(home.isValid());
        const Answer a = RunHeadless({option}, home.path(), top.path(), "/dev/full");
        EXPECT_EQ(a.status, 1) << a.err;
        EXPECT_EQ(a.err, "zorbelfink: write error: No space left on device\n");
    }
}
