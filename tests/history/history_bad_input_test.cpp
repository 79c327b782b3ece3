// Whatever the history file holds, and whatever stands at its name, loading
// and saving must not crash, hang, write through a link or lose another
// server's line; where a save cannot happen, it says why.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>
#include <algorithm>

#include "history/history_file.h"
#include "history/history_line.h"
#include "history/wake_class.h"
#include "tests/history/history_test_util.h"
#include "tests/support/fake_clock.h"

namespace {

// Each case of a table puts something awkward at the history file's name, and one parameterized
// test then loads it and saves a wake-up for kServer. Prepare builds the case in a temporary
// folder, LoadHistory fills the statistics, and SaveWakeUp gets the same path. When a save is
// expected, the written bytes are parsed again and compared with the records of the original
// content. When a refusal is expected, the test checks the reported problem and then what stands
// on disk.
const QString kServer = QStringLiteral("192.168.0.6");

// Selects what Prepare creates and which checks follow a refused save. A new kind needs a branch
// in Prepare, and in the last switch too if the default checks don't suit it.
enum Kind {
    KindFile,
    KindFolder,
    KindFifo,
    KindSparse,
    KindUnderFile,
    KindUnreadable,
    KindLinkToFile,
    KindDanglingLink,
    KindLockIsLink,
};

struct BadInput {
    const char* name;
    Kind kind;
    QByteArray bytes;    // the file's content (for links: the target's)
    // Blank and malformed lines count as well: "\r\n\n\r" holds three lines, so three records. The
    // number is compared only after a successful save.
    int32_t records;     // expected other servers' lines; -1: whatever the bytes give
    WakeStats stats;     // expected after loading
    int saved;           // expected SaveHistory result
    FileFault fault;     // what went wrong when not saved
    const char* about;   // the end of the path the problem names
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// 37 is odd, so each round yields all 256 byte values once in scattered order, NUL and both
// line-end characters among them; four rounds give 1024 bytes.
QByteArray Binary() {
    QByteArray bytes;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) bytes.append(static_cast<char>((b * 37 + round) & 0xFF));
    }
    return bytes;
}

// Spreads the index over the last three parts of the address so that no two lines share one: 70000
// becomes 10.1.17.112. None of them can equal kServer, which starts with 192.
QByteArray ManyServers(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += QByteArray("d , n , 10.") + QByteArray::number(i / 65536) + "." +
                 QByteArray::number(i / 256 % 256) + "." + QByteArray::number(i % 256) +
                 " , m , 1 , 2 , 3 , 4 , 5 hot\r\n";
    }
    return bytes;
}

const QByteArray kServerLine = "d , srv , 192.168.0.6 , m , 9 , 100 , 200 , 300 , 1 warm\r\n";
// Expected wherever loading finds no line for kServer or cannot read the file, since the test
// starts from a fresh WakeStats.
const WakeStats kDefaults;
const WakeStats kServerStats = Stats(9, 100, 200, 300);

// The expected statistics pin down how odd numbers load. Text without leading digits gives 0,
// "12x" gives 12, and too many digits wrap modulo 2^32: -99999999999999999999 becomes -1661992959.
// A negative count loads as 0, while negative averages stay as they are.
QVector<BadInput> Cases() {
    const QByteArray megabyte(1 << 20, 'x');
    QByteArray overSixteenMiB;
    // Seventeen lines of a little over 1 MiB each, so a server line appended to them lies beyond
    // 17 MiB.
    for (int i = 0; i < 17; ++i)
        overSixteenMiB += "d , n , 10.0.0." + QByteArray::number(i) + " , m , 1 , 2 , 3 , 4 , " +
                          megabyte + "\r\n";
    return {
        {"empty", KindFile, "", 0, kDefaults, 1, FileFine, ""},
        {"binary", KindFile, Binary(), -1, kDefaults, 1, FileFine, ""},
        {"megabyte_comment", KindFile,
         "d , n , 10.0.0.1 , m , 1 , 2 , 3 , 4 , " + megabyte + "\r\n", 1, kDefaults, 1, FileFine, ""},
        {"megabyte_without_separators", KindFile, megabyte, 1, kDefaults, 1, FileFine, ""},
        {"fewer_fields", KindFile, "d,srv,192.168.0.6,mac,3", 0, Stats(3, 0, 0, 0), 1, FileFine, ""},
        {"more_fields", KindFile, "d , n , 10.0.0.1 , m , 1 , 2 , 3 , 4 , c , x , y,z\n", 1,
         kDefaults, 1, FileFine, ""},
        {"non_numeric_and_40_digits", KindFile,
         "d , n , 192.168.0.6 , m , abc , 1234567890123456789012345678901234567890 , "
         "-99999999999999999999 , 12x , c\n",
         0, Stats(0, -834729262, -1661992959, 12), 1, FileFine, ""},
        {"count_minus_2", KindFile, "d , n , 192.168.0.6 , m , -2 , 100 , 200 , 300 , c\n", 0,
         Stats(0, 100, 200, 300), 1, FileFine, ""},
        {"count_minus_5", KindFile,
         "d , n , 10.0.0.1 , m , -5 , 1 , 2 , 3 , c\n"
         "d , n , 192.168.0.6 , m , -5 , 100 , 200 , 300 , c\n",
         1, Stats(0, 100, 200, 300), 1, FileFine, ""},
        {"averages_zero_or_below", KindFile, "d , n , 192.168.0.6 , m , 4 , 0 , -3 , -100 , c\n", 0,
         Stats(4, 0, -3, -100), 1, FileFine, ""},
        {"five_hundred_servers", KindFile, ManyServers(500), 500, kDefaults, 1, FileFine, ""},
        {"invalid_utf8", KindFile,
         "d , n\xff\xfe , 10.0.0.1 , m , 1 , 2 , 3 , 4 , \xc3\x28\xed\xa0\x80\n", 1, kDefaults, 1,
         FileFine, ""},
        {"only_line_ends", KindFile, "\r\n\n\r", 3, kDefaults, 1, FileFine, ""},
        // Size is no reason to stop learning or to drop lines.
        {"100001_empty_lines", KindFile, QByteArray(100001, '\n'), 100001, kDefaults, 1, FileFine, ""},
        {"server_after_100000_lines", KindFile, ManyServers(100000) + kServerLine, 100000,
         kServerStats, 1, FileFine, ""},
        {"server_after_17_mib", KindFile, overSixteenMiB + kServerLine, 17, kServerStats, 1, FileFine, ""},
        {"sixteen_mib_of_nul", KindSparse, "", 1, kDefaults, 1, FileFine, ""},
        // Nothing that is not our regular file is read, written or replaced.
        {"folder_of_that_name", KindFolder, "", 0, kDefaults, 0, FileIsFolder, "/zorbelfink.his"},
        {"fifo_of_that_name", KindFifo, "", 0, kDefaults, 0, FileNotRegular, "/zorbelfink.his"},
        {"parent_is_a_file", KindUnderFile, "", 0, kDefaults, 0, FileNotAFolder, "/plain"},
        {"unreadable", KindUnreadable, ManyServers(3) + kServerLine, 0, kDefaults, 0, FileCannotRead,
         "/zorbelfink.his"},
        {"link_to_a_file", KindLinkToFile, ManyServers(3) + kServerLine, 0, kDefaults, 0, FileIsLink,
         "/zorbelfink.his"},
        {"dangling_link", KindDanglingLink, "", 0, kDefaults, 0, FileIsLink, "/zorbelfink.his"},
        {"lock_file_is_a_link", KindLockIsLink, ManyServers(3) + kServerLine, 3, kServerStats, 0, FileIsLink,
         "/zorbelfink.his.lock"},
    };
}

// What a kept line must read back as: its record as this program writes it.
HistoryRecord Rewritten(const HistoryRecord& r) {
    // The parser takes a line without its end, so the two line-end characters are cut off first.
    // Comparing with the raw old record instead would fail wherever writing normalizes a field.
    return ParseHistoryLine(QStringView(FormatHistoryLine(r)).chopped(2));
}

bool AddressBefore(const HistoryRecord& a, const HistoryRecord& b) {
    return std::lexicographical_compare(
        a.serverAddress.utf16(), a.serverAddress.utf16() + a.serverAddress.size(),
        b.serverAddress.utf16(), b.serverAddress.utf16() + b.serverAddress.size());
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {
protected:
    // Returns the path to load and save, which differs from the usual name only for KindUnderFile.
    // It also sets target for every kind, because the link checks read it later.
    QString Prepare(const BadInput& c) {
        QString path = dir.filePath(QStringLiteral("zorbelfink.his"));
        const QByteArray native = QFile::encodeName(path);
        target = dir.filePath(QStringLiteral("target.his"));
        switch (c.kind) {
            case KindFile: WriteBytes(path, c.bytes); break;
            case KindFolder: QDir(dir.path()).mkdir(QStringLiteral("zorbelfink.his")); break;
            // Opening a FIFO for reading blocks until a writer appears, so a plain open of this
            // name would hang the test.
            case KindFifo: mkfifo(native.constData(), 0600); break;
            case KindSparse:
                WriteBytes(path, "");
                // Extends the empty file to 16777217 bytes that read as NUL, without writing them.
                // With no line end among them they form one record.
                EXPECT_EQ(truncate(native.constData(), 16 * 1024 * 1024 + 1), 0);
                break;
            case KindUnderFile:
                WriteBytes(dir.filePath(QStringLiteral("plain")), "x");
                path = dir.filePath(QStringLiteral("plain/zorbelfink.his"));
                break;
            case KindUnreadable:
                WriteBytes(path, c.bytes);
                // Mode 0 stops only a process that cannot override file permissions, which is why
                // the test gives that up before calling Prepare.
                chmod(native.constData(), 0);
                break;
            case KindLinkToFile:
                WriteBytes(target, c.bytes);
                // A relative link target is resolved from the link's own folder, so this points at
                // the file just written there.
                EXPECT_EQ(symlink("target.his", native.constData()), 0);
                break;
            case KindDanglingLink:
                // Here target.his is not created, so its later existence would show that something
                // wrote through the link.
                EXPECT_EQ(symlink("target.his", native.constData()), 0);
                break;
            case KindLockIsLink:
                WriteBytes(path, c.bytes);
                // The history file itself is ordinary; only the lock name beside it is a link.
                // Loading still succeeds in this case, and just the save is refused.
                EXPECT_EQ(symlink("target.his", (native + ".lock").constData()), 0);
                break;
        }
        return path;
    }
    QTemporaryDir dir;
    QString target;
};

}  // namespace

TEST_P(BadInputTest, NeverCrashesHangsOrLosesALine) {
    const BadInput& c = GetParam();
    WithoutFileOverride asAUser;
    if (!asAUser.Works()) GTEST_SKIP() << "root could not give up reading every file";
    const QString path = Prepare(c);
    const QFileInfo before(path);

    WakeStats stats;
    QString name;
    HistoryStore store;
    QElapsedTimer timer;
    timer.start();
    LoadHistory(path, kServer, stats, name, store);
    EXPECT_LT(timer.elapsed(), 5000);
    // Holds for every case, even with 100000 lines in the file: loading leaves no records in the
    // store.
    EXPECT_EQ(store.recordCount, 0);
    EXPECT_EQ(stats.wakeCount, c.stats.wakeCount);
    EXPECT_EQ(stats.warmAverageMs, c.stats.warmAverageMs);
    EXPECT_EQ(stats.overallAverageMs, c.stats.overallAverageMs);
    EXPECT_EQ(stats.coldAverageMs, c.stats.coldAverageMs);

    FakeClock clock;
    Settings settings;
    settings.serverAddress = kServer;
    // Taken before the clock moves on, so the wake-up has a length without any real waiting.
    const int32_t start = clock.Now();
    clock.Advance(20000);
    const WakeUp wake = FinishedWakeUp(start, NowDateStamp(), settings, name);
    CountedWake counted;
    // Starts with a fault and a path that no case expects, so a save that left the problem unset
    // would fail the checks below.
    FileProblem problem = Problem(FileNoFreeName, QStringLiteral("untouched"));
    EXPECT_EQ(SaveWakeUp(path, store, wake, counted, &problem), c.saved);

    if (c.saved) {
        EXPECT_EQ(problem.fault, FileFine);
        const QByteArray written = ReadBytes(path);
        // Decoding turns invalid bytes into U+FFFD, so a stray 0xFF would come back as three other
        // bytes and the comparison would fail.
        EXPECT_EQ(QString::fromUtf8(written).toUtf8(), written) << "not valid UTF-8";
        // Every other server's line, in address order, each reading as before;
        // the server's own lines gave way to the one new record.
        QVector<HistoryRecord> expected;
        // The sparse case has no bytes in the table, so its content is rebuilt here at the size
        // Prepare gave the file.
        const QByteArray old =
            c.kind == KindSparse ? QByteArray(16 * 1024 * 1024 + 1, '\0') : c.bytes;
        for (const HistoryRecord& r : RecordsIn(old)) {
            if (r.serverAddress != kServer) expected.append(Rewritten(r));
        }
        if (c.records >= 0) {
            EXPECT_EQ(expected.size(), c.records);
        }
        // Stable, so lines with equal addresses, such as the many blank ones, must keep their
        // order from the old file.
        std::stable_sort(expected.begin(), expected.end(), AddressBefore);
        QVector<HistoryRecord> others;
        int own = 0;
        for (const HistoryRecord& r : RecordsIn(written)) {
            if (r.serverAddress == kServer) {
                ++own;
                // Counts on from what was loaded: 9 becomes 10, and a count of -5, loaded as 0,
                // becomes 1.
                EXPECT_EQ(r.wakeCount, stats.wakeCount + 1);
            } else {
                others.append(r);
            }
        }
        EXPECT_EQ(own, 1);
        ASSERT_EQ(others.size(), expected.size());
        // Compares position by position, and the written records were not sorted here, so this
        // checks the file's order too.
        EXPECT_TRUE(others == expected) << "another server's line was lost or changed";
        return;
    }

    EXPECT_EQ(problem.fault, c.fault);
    EXPECT_TRUE(problem.path.endsWith(QLatin1String(c.about))) << problem.path.toStdString();
    // Only the unreadable file is refused with a system error code; the other refusals report 0.
    EXPECT_EQ(problem.error, c.kind == KindUnreadable ? EACCES : 0);
    switch (c.kind) {
        case KindFile:
        case KindUnreadable:
        case KindLockIsLink:
            // Gives the mode 0 file its read permission back, as ReadBytes could not open it
            // otherwise.
            chmod(QFile::encodeName(path).constData(), 0600);
            EXPECT_EQ(ReadBytes(path), c.bytes) << "the unread file was changed";
            break;
        case KindLinkToFile:
        case KindDanglingLink: {
            const QFileInfo link(path);
            // Renaming a new file over the name would replace the link itself, even with the
            // target untouched.
            EXPECT_TRUE(link.isSymLink()) << "the link was replaced";
            EXPECT_EQ(link.symLinkTarget(), target);
            EXPECT_EQ(QFileInfo::exists(target), c.kind == KindLinkToFile)
                << "written through the link";
            if (c.kind == KindLinkToFile) {
                EXPECT_EQ(ReadBytes(target), c.bytes) << "written through the link";
            }
            break;
        }
        default: {
            const QFileInfo after(path);
            EXPECT_EQ(after.exists(), before.exists());
            EXPECT_EQ(after.isDir(), before.isDir());
            EXPECT_EQ(after.size(), before.size());
        }
    }
    if (c.kind == KindLockIsLink) {
        EXPECT_FALSE(QFileInfo::exists(target)) << "written through the lock link";
    }
    // Nothing of ours is left behind but the lock file.
    for (const QString& entry : QDir(dir.path()).entryList(QDir::Files | QDir::System)) {
        // The trailing dot leaves out the history file and catches names built from it, such as a
        // temporary file. The System filter also lists FIFOs and broken links.
        EXPECT_FALSE(entry.startsWith(QLatin1String("zorbelfink.his.")) &&
                     entry != QLatin1String("zorbelfink.his.lock"))
            << entry.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(HistoryFile, BadInputTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadInput>& param) {
                             // Becomes part of the test's name, so each case name must be unique
                             // and use only letters, digits and underscores.
                             return std::string(param.param.name);
                         });
