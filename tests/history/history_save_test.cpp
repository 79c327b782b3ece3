// Saving into a history file that other runs may be saving into too: the lock,
// the merge of one run's record into the file as it is now, its place in the
// order, and the clean-up after a crash.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "history/history_file.h"
#include "history/history_line.h"
#include "tests/history/history_test_util.h"

namespace {

// A finished line without a marker, CR LF included, with count 3 and averages 10, 20 and 30.
// Numbers this small make it plain in a result whether a wake-up was counted into such a line.
QByteArray Line(const QByteArray& address, const QByteArray& name) {
    return "01/01/2024 10:00:00 , " + name + " , " + address +
           " , 02:00:00:00:00:01 , 3 , 10 , 20 , 30 , 900 hot\r\n";
}

// The comment carries the marker and the averages keep the struct's defaults. SaveHistory stores
// such a record as it is, without counting a wake-up.
HistoryRecord NewRecord(const QString& address, const QString& name = QStringLiteral("new")) {
    HistoryRecord r;
    r.dateStamp = QStringLiteral("02/03/2024 07:05:03");
    r.serverName = name;
    r.serverAddress = address;
    r.macAddress = QStringLiteral("02:00:00:00:00:02");
    r.wakeCount = 1;
    r.comment = QStringLiteral("1500 hot *");
    return r;
}

// "address/name" of every line, in file order.
QStringList Entries(const QString& path) {
    QStringList entries;
    for (const HistoryRecord& r : RecordsIn(ReadBytes(path)))
        entries << r.serverAddress + u'/' + r.serverName;
    return entries;
}

QByteArray FiveHundredLines() {
    QByteArray bytes;
    for (int i = 0; i < 500; ++i) {
        // Written as the program writes them: sorted by address text.
        bytes += Line(
            "10.1." + QByteArray::number(100 + i / 100) + "." + QByteArray::number(100 + i % 100),
            "other");
    }
    return bytes;
}

// Waits for the children, at most `limitMs` in all; any left are ended.
std::vector<int> WaitForChildren(const std::vector<pid_t>& children, int limitMs) {
    // -1 marks a child not yet collected; an exit status lies in 0 to 255 and cannot be mistaken
    // for it. A child that has to be killed keeps the -1 in the result.
    std::vector<int> codes(children.size(), -1);
    QElapsedTimer timer;
    timer.start();
    size_t left = children.size();
    while (left > 0 && timer.elapsed() < limitMs) {
        for (size_t i = 0; i < children.size(); ++i) {
            int status = 0;
            // With WNOHANG waitpid returns 0 for a child that is still running, so the loop can go
            // on to the others. A collected child is skipped, since its pid may belong to another
            // process by now.
            if (codes[i] != -1 || waitpid(children[i], &status, WNOHANG) != children[i]) continue;
            // A child ended by a signal has no exit status; 128 stands for it and matches none of
            // the codes the tests expect.
            codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            --left;
        }
        usleep(5000);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (codes[i] != -1) continue;
        kill(children[i], SIGKILL);
        waitpid(children[i], nullptr, 0);
    }
    return codes;
}

class HistorySaveTest : public ::testing::Test {
   protected:
    QString Path(const char* name = "zorbelfink.his") { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(HistorySaveTest, TenRunsEndingTogetherKeepAllTenRecords) {
    const QString path = Path();
    const QByteArray before = FiveHundredLines();
    WriteBytes(path, before);
    // All ten read the file first, then are let go at once: each must merge
    // into what the others wrote, not into what it read at its start.
    int gate[2];
    // The pipe carries no data. A read blocks while some process holds the write end open and
    // returns 0 once the last copy is closed, which releases the waiting children in one go.
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 10; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child inherits the write end and has to close its copy first; otherwise that copy
        // would keep its own read from ever seeing the end.
        if (pid == 0) {
            ::close(gate[1]);
            const QString server = QStringLiteral("192.168.7.%1").arg(i);
            WakeStats stats;
            QString name;
            HistoryStore store;
            LoadHistory(path, server, stats, name, store);
            char byte;
            // The end of the pipe gives 0 and ends the loop; a read broken off by a signal is
            // tried again.
            while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            store.lockWaitMs = 30000;  // a loaded machine must not fail the merge
            AddHistoryRecord(store, NewRecord(server, QStringLiteral("run%1").arg(i)));
            // _exit skips destructors and the test framework's shutdown. A normal return would let
            // the child remove the temporary folder that its siblings still use.
            _exit(SaveHistory(path, store) == 1 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    usleep(200000);  // let them all load
    ::close(gate[1]);
    const std::vector<int> codes = WaitForChildren(children, 60000);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(codes[i], 0) << "run " << i;

    const QStringList entries = Entries(path);
    // 500 old lines and 10 new ones: a save that wrote back what its run had loaded would drop the
    // records of the runs before it.
    EXPECT_EQ(entries.size(), 510);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(entries.count(QStringLiteral("192.168.7.%1/run%1").arg(i)), 1)
            << "record of run " << i;
    }
    EXPECT_EQ(entries.filter(QRegularExpression(QStringLiteral("^10\\.1\\..*/other$"))).size(),
              500);
    QStringList sorted = entries;
    std::sort(sorted.begin(), sorted.end());  // ASCII addresses: code unit order
    EXPECT_EQ(entries, sorted);
    // Only the last run's line keeps the marker.
    EXPECT_EQ(ReadBytes(path).count(" *\r\n"), 1);
}

// Ten runs of one server, all started from the same line, are let go at once:
// each counts its wake-up into the line the one before it wrote.
TEST_F(HistorySaveTest, RunsOfOneServerEndingTogetherEachCountTheirWakeUp) {
    const QString path = Path();
    const QByteArray before = FiveHundredLines();
    WriteBytes(path, before);
    const QString server = QStringLiteral("10.1.101.150");  // one of them, count 3
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 10; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            WakeStats stats;
            QString name;
            HistoryStore store;
            // The runs load count 3 here. If a save counted into these loaded stats, each run
            // would write 4 and nine wake-ups would be lost.
            LoadHistory(path, server, stats, name, store);
            char byte;
            while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            store.lockWaitMs = 30000;  // a loaded machine must not fail the merge
            WakeUp wake;
            wake.serverName = name;
            wake.serverAddress = server;
            wake.wakeTimeMs = 1500;
            CountedWake counted;
            // The count this run wrote tells on which line it counted.
            _exit(SaveWakeUp(path, store, wake, counted) == 1 ? counted.record.wakeCount : 0);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    usleep(200000);  // let them all load
    ::close(gate[1]);
    std::vector<int> codes = WaitForChildren(children, 60000);
    // Chance decides which run gets the lock first, so the codes are sorted. From count 3 the ten
    // saves must give 4 to 13, once each; a failed save would show as 0 and a stuck child as -1.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, std::vector<int>({4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));

    const QVector<HistoryRecord> records = RecordsIn(ReadBytes(path));
    const QVector<HistoryRecord> old = RecordsIn(before);
    ASSERT_EQ(records.size(), old.size());
    // The new line takes the place of the old one at the same address, so positions match and the
    // other 499 records can be compared one to one.
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].serverAddress != server) {
            EXPECT_EQ(records[i], old[i]);
            continue;
        }
        EXPECT_EQ(records[i].wakeCount, 13);
        EXPECT_EQ(records[i].serverName, QStringLiteral("other"));
        EXPECT_EQ(records[i].comment, QStringLiteral("1500 hot"));
    }
    EXPECT_EQ(ReadBytes(path).count(" *\r\n"), 1);
}

// What a run read at its start does not matter to its save: the server's line
// as the file holds it when the lock is taken does.
TEST_F(HistorySaveTest, WakeUpCountsIntoTheLineAsTheFileHoldsItNow) {
    const QByteArray atStart =
        Line("10.0.0.2", "a") + Line("192.168.0.6", "start") + Line("192.168.0.7", "c");
    const QByteArray others = Line("10.0.0.2", "a") + Line("192.168.0.7", "c");
    const QByteArray counted24 =
        "01/01/2024 10:00:00 , now , 192.168.0.6 , 02:00:00:00:00:01 , 24 , 9000 , 24000 , "
        "41000 , 20000 warm\r\n";
    struct Case {
        const char* name;
        QByteArray atSave;
        bool keepOtherLines;
        WakeStats after;  // of the new line
        const char* newName;
        QStringList entries;
    };
    // For the twins, overall is (20 * 4 + 15234) / 5 = 3062 and cold (30 + 15234) / 2 = 7632, both
    // cut, while warm stays at 10. With no line to count into, starting values are used: cold is
    // (40000 * 2 + 15234) / 3 = 31744, and warm 12617 lies halfway between 10000 and 15234.
    const Case cases[] = {
        {"another run saved meanwhile", Line("10.0.0.2", "a") + counted24 + Line("192.168.0.7", "c"),
         true, Stats(25, 9566, 23203, 39773), "now",
         {"10.0.0.2/a", "192.168.0.6/now", "192.168.0.7/c"}},
        // Cut at 10, 20, 30 and count 3: "cold cold" on weight 4.
        {"of twin lines the last", counted24 + Line("192.168.0.6", "last"), true,
         Stats(4, 10, 3062, 7632), "last", {"192.168.0.6/last"}},
        {"its line went meanwhile", others, true, Stats(1, 12617, 20117, 31744), "",
         {"10.0.0.2/a", "192.168.0.6/", "192.168.0.7/c"}},
        {"afresh: no line is counted", Line("10.0.0.2", "a") + counted24, false,
         Stats(1, 12617, 20117, 31744), "", {"192.168.0.6/"}},
    };
    const QString path = Path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, atStart);
        WakeStats stats;
        QString name;
        HistoryStore store;
        LoadHistory(path, QStringLiteral("192.168.0.6"), stats, name, store);
        // Makes sure the run holds the old count before the file changes under it, so that a 25 in
        // the first case can come from the file alone.
        ASSERT_EQ(stats.wakeCount, 3);
        // When false, the server's own old line is ignored along with the others, which is why the
        // last case starts again at count 1 although the file says 24.
        store.keepOtherLines = c.keepOtherLines;
        WriteBytes(path, c.atSave);

        // No server name is set. The expected "now" and "last" therefore come from the line the
        // save finds in the file, and the name stays empty where it finds none.
        WakeUp wake;
        wake.dateStamp = QStringLiteral("02/03/2024 07:05:03");
        wake.serverAddress = QStringLiteral("192.168.0.6");
        wake.macAddress = QStringLiteral("02:00:00:00:00:02");
        wake.wakeTimeMs = 15234;
        CountedWake counted;
        ASSERT_EQ(SaveWakeUp(path, store, wake, counted), 1);
        EXPECT_EQ(Entries(path), c.entries);
        HistoryRecord expected;
        expected.dateStamp = wake.dateStamp;
        expected.serverName = QString::fromUtf8(c.newName);
        expected.serverAddress = wake.serverAddress;
        expected.macAddress = wake.macAddress;
        expected.wakeCount = c.after.wakeCount;
        expected.warmAverageMs = c.after.warmAverageMs;
        expected.overallAverageMs = c.after.overallAverageMs;
        expected.coldAverageMs = c.after.coldAverageMs;
        expected.comment = QStringLiteral("15234 ") + counted.bootClass + QStringLiteral(" *");
        EXPECT_EQ(counted.record, expected);
        const QByteArray line = FormatHistoryLine(expected).toUtf8();
        EXPECT_TRUE(ReadBytes(path).contains(line)) << ReadBytes(path).toStdString();
        // The counted record goes back to the caller through counted; the store has to be as empty
        // after the save as before it.
        EXPECT_EQ(store.recordCount, 0) << "the store kept the counted line";
    }
}

TEST_F(HistorySaveTest, WaitsForTheLockOnlySoLong) {
    struct Case {
        const char* name;
        int holdMs;      // -1: no other run; 0: held for the whole save
        int32_t waitMs;  // the store's patience
        int saved;
        int minMs, maxMs;
    };
    // The bounds tell the outcomes apart. 1900 ms is less than the full wait of 2000, so the
    // released save cannot have waited it out. Its lower bound of 250 leaves some slack under the
    // hold of 300, because the holder may start to sleep before the timer starts.
    const Case cases[] = {
        {"free", -1, 1000, 1, 0, 900},
        {"released_in_time", 300, 2000, 1, 250, 1900},
        {"held_past_the_wait", 0, 500, 0, 500, 1500},
        {"held_past_the_default_wait", 0, HistoryStore().lockWaitMs, 0, 3000, 4500},
    };
    const QString path = Path();
    const QByteArray old = Line("10.0.0.1", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, old);
        std::atomic<bool> locked{false};
        int lockFd = -1;
        std::thread holder;
        if (c.holdMs >= 0) {
            // This is the lock file that SaveHistory uses, beside the history; O_CREAT covers the
            // case that it is not there yet.
            lockFd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                            O_RDONLY | O_CREAT, 0644);
            ASSERT_GE(lockFd, 0);
            ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
            // Another open file description: as good as another process for flock.
            if (c.holdMs > 0) {
                holder = std::thread([&] {
                    // Closing the one descriptor of this open file drops its flock too, so the
                    // thread needs no explicit unlock.
                    usleep(static_cast<useconds_t>(c.holdMs) * 1000);
                    ::close(lockFd);
                });
            }
            locked = true;
        }
        HistoryStore store;
        store.lockWaitMs = c.waitMs;
        AddHistoryRecord(store, NewRecord(QStringLiteral("10.0.0.2")));
        FileProblem problem;
        QElapsedTimer timer;
        timer.start();
        const int saved = SaveHistory(path, store, &problem);
        // Taken before the join, so that waiting for the holder thread is not counted as time of
        // the save.
        const qint64 elapsed = timer.elapsed();
        // Destroying a std::thread that is still joinable ends the program, so it is joined before
        // the checks.
        if (holder.joinable()) holder.join();
        // A holder thread has already closed the descriptor; a second close could hit another file
        // that got the same number since.
        if (locked && c.holdMs == 0) ::close(lockFd);

        EXPECT_EQ(saved, c.saved);
        EXPECT_GE(elapsed, c.minMs);
        EXPECT_LE(elapsed, c.maxMs);
        if (c.saved) {
            EXPECT_EQ(problem.fault, FileFine);
            EXPECT_EQ(Entries(path), QStringList({"10.0.0.1/old", "10.0.0.2/new"}));
        } else {
            EXPECT_EQ(problem.fault, FileLockHeld);
            // The problem names the lock file, not the history, and gives the wait that ran out.
            // The old bytes show that nothing was written without the lock.
            EXPECT_EQ(problem.path, path + ".lock");
            EXPECT_EQ(problem.waitMs, store.lockWaitMs);
            EXPECT_EQ(ReadBytes(path), old);
        }
    }
}

TEST_F(HistorySaveTest, RemovesOnlyOurStaleTemporaryFiles) {
    // The entries of the last four kinds have a fitting name and are old enough, so what they are
    // has to keep them: a folder, a link, another user's file, or a file known by a second name.
    enum EntryKind { File, Folder, Link, ForeignFile, HardLinked };
    struct Case {
        const char* name;
        EntryKind kind;
        int ageS;
        bool removed;
    };
    // A name fits when the history's full name is followed by ".~zf-partial~" and six letters or
    // digits. "Ab3x" is too short, "Ab3xZ99" too long, and "Ab-xZ9" holds another character. Age
    // matters as well: 5 seconds is too young, 120 is old enough.
    const Case cases[] = {
        // A crash between writing and the rename leaves a whole file behind.
        {"zorbelfink.his.~zf-partial~Ab3xZ9", File, 120, true},
        {"zorbelfink.his.~zf-partial~000000", File, 61 + 3600, true},
        // Young: a run may be writing it right now.
        {"zorbelfink.his.~zf-partial~Ab3xZ8", File, 5, false},
        {"zorbelfink.his.~zf-partial~Ab3xZ7", Link, 120, false},
        {"zorbelfink.his.~zf-partial~Ab3xZ6", Folder, 120, false},
        {"zorbelfink.his.~zf-partial~Ab3xZ5", ForeignFile, 120, false},
        {"zorbelfink.his.~zf-partial~Ab3xZ4", HardLinked, 120, false},
        {"zorbelfink.his.~zf-partial~Ab3x", File, 120, false},
        {"zorbelfink.his.~zf-partial~Ab3xZ99", File, 120, false},
        {"zorbelfink.his.~zf-partial~Ab-xZ9", File, 120, false},
        // The user's own files of a name like ours stay.
        {"zorbelfink.his.backup", File, 120, false},
        {"zorbelfink.his.Ab3xZ9", File, 120, false},
        {"zorbelfink.his.lock", File, 120, false},
        {"zorbelfink.his~zf-partial~Ab3xZ9", File, 120, false},
        {"other.his.~zf-partial~Ab3xZ9", File, 120, false},
    };
    const QString path = Path();
    WriteBytes(path, Line("10.0.0.1", "old"));
    for (const Case& c : cases) {
        const QString entry = dir.filePath(QLatin1String(c.name));
        const QByteArray native = QFile::encodeName(entry);
        switch (c.kind) {
            case File:
            case ForeignFile:
                WriteBytes(entry, Line("10.0.0.9", "stale"));
                break;
            case Folder:
                mkdir(native.constData(), 0700);
                break;
            case Link:
                // The link points to the live history file, so a clean-up that followed it would
                // judge the history instead of the link.
                ASSERT_EQ(symlink("zorbelfink.his", native.constData()), 0);
                break;
            case HardLinked:
                WriteBytes(entry, Line("10.0.0.9", "kept"));
                // The second name raises the link count to 2, which sets this file apart from a
                // plain leftover.
                ASSERT_EQ(link(native.constData(), QFile::encodeName(entry + QStringLiteral("-kept")).constData()), 0);
                break;
        }
        if (c.kind == ForeignFile &&
            (geteuid() != 0 || chown(native.constData(), 65534, 65534) != 0)) {
            unlink(native.constData());  // only root can give a file away
            continue;
        }
        const timespec times[2] = {{time(nullptr) - c.ageS, 0}, {time(nullptr) - c.ageS, 0}};
        // Has to follow the writing above, which sets the times to now. AT_SYMLINK_NOFOLLOW ages
        // the link itself and not the history file behind it.
        ASSERT_EQ(utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW), 0) << c.name;
    }
    HistoryStore store;
    AddHistoryRecord(store, NewRecord(QStringLiteral("10.0.0.2")));
    ASSERT_EQ(SaveHistory(path, store), 1);
    for (const Case& c : cases) {
        const QString entry = dir.filePath(QLatin1String(c.name));
        // Without root this entry was deleted above, so its absence would say nothing about the
        // clean-up.
        if (c.kind == ForeignFile && geteuid() != 0) continue;
        struct stat info {};
        // lstat looks at the entry itself and not at a link's target; when it fails, the entry is
        // gone.
        EXPECT_EQ(lstat(QFile::encodeName(entry).constData(), &info) != 0, c.removed) << c.name;
    }
    EXPECT_EQ(Entries(path), QStringList({"10.0.0.1/old", "10.0.0.2/new"}));
}

TEST_F(HistorySaveTest, NewRecordTakesItsPlaceInTheOrder) {
    struct Case {
        const char* name;
        QByteArray file;  // "-": no file at all
        QStringList expected;
    };
    const QString server = QStringLiteral("192.168.0.6");
    // Addresses compare as text, so the new .6 goes after .10 and before .7. Old lines are matched
    // by address wherever they stand, so both "x" and "y" make way for the one new line.
    const Case cases[] = {
        {"no_file", "-", {"192.168.0.6/new"}},
        {"empty_file", "", {"192.168.0.6/new"}},
        {"between",
         Line("10.0.0.2", "a") + Line("192.168.0.10", "b") + Line("192.168.0.7", "c"),
         {"10.0.0.2/a", "192.168.0.10/b", "192.168.0.6/new", "192.168.0.7/c"}},
        {"first",
         Line("192.168.0.7", "c") + Line("192.168.1.1", "d"),
         {"192.168.0.6/new", "192.168.0.7/c", "192.168.1.1/d"}},
        {"last",
         Line("10.0.0.2", "a") + Line("192.168.0.10", "b"),
         {"10.0.0.2/a", "192.168.0.10/b", "192.168.0.6/new"}},
        {"replaces_its_old_line",
         Line("10.0.0.2", "a") + Line("192.168.0.6", "old") + Line("192.168.0.7", "c"),
         {"10.0.0.2/a", "192.168.0.6/new", "192.168.0.7/c"}},
        {"replaces_every_old_line",
         Line("192.168.0.6", "x") + Line("10.0.0.2", "a") + Line("192.168.0.6", "y"),
         {"10.0.0.2/a", "192.168.0.6/new"}},
        // A hand-made file out of order comes out sorted, as a sorted one would;
        // lines of equal address keep their order.
        {"line_added_by_hand",
         Line("10.0.0.2", "a") + Line("192.168.0.7", "c") + Line("10.0.0.3", "z"),
         {"10.0.0.2/a", "10.0.0.3/z", "192.168.0.6/new", "192.168.0.7/c"}},
        {"out_of_order_with_twins",
         Line("10.0.0.9", "p") + Line("10.0.0.1", "q") + Line("10.0.0.9", "r"),
         {"10.0.0.1/q", "10.0.0.9/p", "10.0.0.9/r", "192.168.0.6/new"}},
        {"sorted_twins_stay",
         Line("10.0.0.9", "r") + Line("10.0.0.9", "p"),
         {"10.0.0.9/r", "10.0.0.9/p", "192.168.0.6/new"}},
    };
    const QString path = Path();
    for (const Case& c : cases) {
        // Clears the result of the case before. With "-" the file then stays missing, which is a
        // different start from the empty file of the second case.
        QFile::remove(path);
        if (c.file != "-") WriteBytes(path, c.file);
        HistoryStore store;
        AddHistoryRecord(store, NewRecord(server));
        ASSERT_EQ(SaveHistory(path, store), 1) << c.name;
        EXPECT_EQ(Entries(path), c.expected) << c.name;
    }
}

// A run that starts the history afresh (`clear`) leaves its own line alone,
// whatever the file held; it still waits for another run's save to finish.
TEST_F(HistorySaveTest, StartingAfreshLeavesTheRunsOwnLineAlone) {
    const HistoryRecord record = NewRecord(QStringLiteral("192.168.0.6"));
    // These bytes include the marker and CR LF, so the comparison also shows that the run's own
    // line keeps its marker.
    const QByteArray own = FormatHistoryLine(record).toUtf8();
    const QByteArray others = Line("10.0.0.2", "a") + Line("192.168.0.7", "c");
    const struct {
        const char* name;
        QByteArray file;  // "-": no file at all
    } cases[] = {
        {"no_file", "-"},
        {"other_servers", others},
        {"its_own_old_line_among_them", Line("10.0.0.2", "a") + Line("192.168.0.6", "old") + Line("192.168.0.7", "c")},
        {"out_of_order_by_hand", Line("192.168.0.7", "c") + Line("10.0.0.2", "a *")},
    };
    const QString path = Path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (c.file != "-") WriteBytes(path, c.file);
        HistoryStore store;
        // With this off, neither the order of the old lines nor an old line of the same server has
        // any bearing on what is written.
        store.keepOtherLines = false;
        AddHistoryRecord(store, record);
        ASSERT_EQ(SaveHistory(path, store), 1);
        EXPECT_EQ(ReadBytes(path), own);
    }

    WriteBytes(path, others);
    const int lockFd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDONLY | O_CREAT, 0644);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
    HistoryStore store;
    store.keepOtherLines = false;
    // The lock is held until after the save returns, so a short wait is enough to make it run out;
    // the save must then fail even though it needs nothing from the old file.
    store.lockWaitMs = 200;
    AddHistoryRecord(store, record);
    EXPECT_EQ(SaveHistory(path, store), 0);
    ::close(lockFd);
    EXPECT_EQ(ReadBytes(path), others) << "written without the lock";
}

TEST_F(HistorySaveTest, OtherServersLinesAreKeptAsTheyWere) {
    const QString path = Path();
    // The second line holds much that parsing and rewriting would change: extra spaces, "007",
    // "+2", "$3" and a tenth piece "more". It has to come out as it went in, apart from its CR
    // becoming CR LF.
    WriteBytes(path,
               "d,n,10.0.0.1,m,1,2,3,4,c\n"
               "  d , n ,  10.0.0.2 , m , 007 , +2 , $3 , 4 , c , more\r"
               "d , n , 10.0.0.3 , m , 1 , 2 , 3 , 4 , 9 warm *\r\n"
               "d , n , 10.0.0.4 , m , 1 , 2 , 3 , 4 , 8 cold * *\r\n");
    HistoryStore store;
    AddHistoryRecord(store, NewRecord(QStringLiteral("10.0.0.5")));
    // The last old line has two markers: "8 cold * *" loses one and is written as "8 cold *".
    ASSERT_EQ(SaveHistory(path, store), 1);
    // Byte for byte, with CR LF; only lines whose comment ends in "*" are
    // written anew, the marker taken off once.
    EXPECT_EQ(ReadBytes(path),
              QByteArray("d,n,10.0.0.1,m,1,2,3,4,c\r\n"
                         "  d , n ,  10.0.0.2 , m , 007 , +2 , $3 , 4 , c , more\r\n"
                         "d , n , 10.0.0.3 , m , 1 , 2 , 3 , 4 , 9 warm\r\n"
                         "d , n , 10.0.0.4 , m , 1 , 2 , 3 , 4 , 8 cold *\r\n") +
                  FormatHistoryLine(NewRecord(QStringLiteral("10.0.0.5"))).toUtf8());
}

TEST_F(HistorySaveTest, SaysWhyWhenNoFolderCanBeMade) {
    // A plain file stands where a folder is needed. The problem names this file, even when the
    // path asks for a further folder "deeper" below it.
    WriteBytes(Path("plain"), "x");
    struct Case {
        QString path;
        FileFault fault;
        QString about;  // the path the problem names
    };
    const Case cases[] = {
        {Path("plain/zorbelfink.his"), FileNotAFolder, Path("plain")},
        {Path("plain/deeper/zorbelfink.his"), FileNotAFolder, Path("plain")},
        {QString(), FileNoPlace, QString()},
    };
    for (const Case& c : cases) {
        HistoryStore store;
        AddHistoryRecord(store, NewRecord(QStringLiteral("10.0.0.2")));
        FileProblem problem;
        EXPECT_EQ(SaveHistory(c.path, store, &problem), 0);
        EXPECT_EQ(problem.fault, c.fault) << c.path.toStdString();
        EXPECT_EQ(problem.path, c.about);
    }
    // A folder the user may not write in (root may: it drops that right here).
    WithoutFileOverride asAUser;
    if (!asAUser.Works()) GTEST_SKIP() << "root could not give up writing everywhere";
    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    // Mode 0555 still allows reading and entering, so what is refused is writing; the fault, the
    // folder's path and EACCES have to say so.
    chmod(QFile::encodeName(Path("locked")).constData(), 0555);
    HistoryStore store;
    AddHistoryRecord(store, NewRecord(QStringLiteral("10.0.0.2")));
    FileProblem problem;
    EXPECT_EQ(SaveHistory(Path("locked/zorbelfink.his"), store, &problem), 0);
    EXPECT_EQ(problem.fault, FileCannotWriteIn);
    EXPECT_EQ(problem.path, Path("locked"));
    EXPECT_EQ(problem.error, EACCES);
    chmod(QFile::encodeName(Path("locked")).constData(), 0755);
}
