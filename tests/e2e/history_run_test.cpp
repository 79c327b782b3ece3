// Runs of the built program that share one history file: many runs of one
// server that end together each count their wake-up, and a run that cannot
// have the lock says that its record was not saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "tests/support/host_lab.h"

namespace {

const char* kMac = "02:5E:10:00:00:02";
const char* kServer = "198.51.100.2";

// The server's line, seven wake-ups old, and another server's line, which
// must come out as it went in.
const QByteArray kServerLine =
    "01/01/2026 10:00:00 , nas , 198.51.100.2 , 02:5E:10:00:00:02 , 7 , 9000 , 24000 , 41000 , "
    "9000 warm *\r\n";
const QByteArray kOtherLine =
    "02/01/2026 11:00:00 ,  , 10.0.0.2 , 02:00:00:00:00:20 , 1 , 8000 , 21000 , 40000 , 1500 hot\r\n";

const QRegularExpression kCountedLine(
    "^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d , [^,]* , 198\\.51\\.100\\.2 , 02:5E:10:00:00:02 , "
    "(\\d+) , \\d+ , \\d+ , \\d+ , \\d+ [a-z ]+ \\*\r\n$");

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A portable copy of the program keeps its history beside itself.
QString CopyProgramTo(const QString& folder) {
    QDir().mkpath(folder);
    const QString target = folder + "/zorbelfink";
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(ZF_BINARY), target)) return QString();
    chmod(target.toLocal8Bit().constData(), 0755);
    chmod(folder.toLocal8Bit().constData(), 0755);
    return target;
}

// The program's host and a server that sleeps until the test wakes it: its
// kernel ignores echo requests, so the runs wait on it together, and they all
// see it answer from one moment on.
class HistoryRuns : public HostLab {
protected:
    void SetUp() override {
        HostLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        JoinTwoHosts(kMac);
        folder_ = QString::fromStdString(Path("portable"));
        program_ = CopyProgramTo(folder_).toStdString();
        ASSERT_FALSE(program_.empty());
        his_ = folder_ + "/zorbelfink.his";
    }

    bool Sleep(bool asleep) {
        return NetnsLab::Exec(server_, std::string("sysctl -qw net.ipv4.icmp_echo_ignore_all=") + (asleep ? "1" : "0"));
    }

    std::vector<std::string> Argv() const {
        return ProgramArgv(client_, {"server", kServer, "mac", kMac, "history"}, RunAs::Root, program_);
    }

    QString folder_, his_;
    std::string program_;
};

// Runs alone (see zf_add_gtest): fifty sanitised programs at once load the machine.
class HistoryRunsTimed : public HistoryRuns {};

}  // namespace

TEST_F(HistoryRunsTimed, OverlappingRunsOfOneServerEachAddTheirWakeUp) {
    for (const int runs : {10, 50}) {
        SCOPED_TRACE(std::to_string(runs) + " runs");
        ASSERT_TRUE(WriteBytes(his_, kOtherLine + kServerLine));
        ASSERT_TRUE(Sleep(true));
        std::vector<std::unique_ptr<ChildProcess>> children;
        std::vector<std::string> errFiles;
        for (int i = 0; i < runs; ++i) {
            children.push_back(std::make_unique<ChildProcess>());
            errFiles.push_back(Path("err" + std::to_string(i) + ".txt"));
            ASSERT_TRUE(children.back()->Start(Argv(), Environment(), Path("out.txt"), errFiles.back()));
        }
        // Every run has read the file and found the server asleep: none has
        // saved yet, and each holds the count of seven it read at its start.
        const auto allWaiting = [&] {
            return std::all_of(errFiles.begin(), errFiles.end(), [](const std::string& f) {
                return ReadFile(f).find("server 198.51.100.2: red") != std::string::npos;
            });
        };
        const long long startMs = MonotonicMs();
        while (!allWaiting() && MonotonicMs() - startMs < 40000) usleep(50000);
        ASSERT_TRUE(allWaiting()) << "not every run reached the sleeping server";
        ASSERT_TRUE(Sleep(false));
        const long long wakeMs = MonotonicMs();

        long long lastEndMs = 0;
        for (int i = 0; i < runs; ++i) {
            long long endMs = 0;
            const int status = children[i]->Wait(wakeMs - children[i]->startMs + 30000, &endMs);
            const std::string err = ReadFile(errFiles[i]);
            EXPECT_EQ(status, 0) << "run " << i << ": " << err;
            EXPECT_EQ(err.find("not saved"), std::string::npos) << "run " << i << ": " << err;
            lastEndMs = std::max(lastEndMs, endMs);
        }
        // All saved within a few seconds of one another, each under the lock.
        EXPECT_LT(lastEndMs - wakeMs, 15000);

        const QByteArray written = ReadBytes(his_);
        ASSERT_TRUE(written.startsWith(kOtherLine)) << written.toStdString();
        const QRegularExpressionMatch m = kCountedLine.match(QString::fromUtf8(written.mid(kOtherLine.size())));
        ASSERT_TRUE(m.hasMatch()) << written.toStdString();
        EXPECT_EQ(m.captured(1).toInt(), 7 + runs);
    }
}

// A run that finds the lock held past its wait leaves the file as it is and
// says so; it still ends as usual, its wake-up classed by the line it read at
// its start: "hot" for an awake server, so it ends at once, without the one
// second that a run with no class lingers.
TEST_F(HistoryRuns, LockHeldPastTheWaitIsToldAndLeavesTheFileAlone) {
    const QByteArray before = kOtherLine + kServerLine;
    ASSERT_TRUE(WriteBytes(his_, before));
    const int lock = ::open((his_ + ".lock").toLocal8Bit().constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    ASSERT_TRUE(Sleep(false));
    const std::string told = "zorbelfink: history: not saved: another run held " + his_.toStdString() + ".lock for 3 s\n";
    long long toldMs = -1;
    const RunResult r = Run(Argv(), 30000, [&](ChildProcess& child) {
        while (toldMs < 0 && MonotonicMs() - child.startMs < 20000) {
            if (Err().find(told) != std::string::npos) toldMs = MonotonicMs();
            usleep(5000);
        }
    });
    ::close(lock);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.err, told), 1u) << r.err;
    EXPECT_GE(r.TookMs(), 3000);
    EXPECT_EQ(ReadBytes(his_), before);
    ASSERT_GE(toldMs, 0);
    // About 10 ms when it ends at once; a linger would add a whole second.
    EXPECT_LT(r.endMs - toldMs, 500) << r.err;
}
