// Whatever the history file holds, loading and saving must not crash, hang or
// lose another server's line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>

#include "history/history_file.h"
#include "history/wake_class.h"
#include "tests/history/history_test_util.h"
#include "tests/support/fake_clock.h"

namespace {

const QString kServer = QStringLiteral("192.168.0.6");

enum Kind { KindFile, KindFolder, KindFifo, KindSparse, KindUnderFile, KindUnreadable };

struct BadInput {
    const char* name;
    Kind kind;
    QByteArray bytes;
    int32_t records;  // expected other servers' lines; -1: whatever the bytes give
    WakeStats stats;  // expected after loading
    int saved;        // expected SaveHistory result
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

QByteArray Binary() {
    QByteArray bytes;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) bytes.append(static_cast<char>((b * 37 + round) & 0xFF));
    }
    return bytes;
}

QByteArray ManyServers(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += QByteArray("d , n , 10.0.") + QByteArray::number(i / 256) + "." +
                 QByteArray::number(i % 256) + " , m , 1 , 2 , 3 , 4 , 5 hot\r\n";
    }
    return bytes;
}

const WakeStats kDefaults;

QVector<BadInput> Cases() {
    const QByteArray megabyte(1 << 20, 'x');
    return {
        {"empty", KindFile, "", 0, kDefaults, 1},
        {"binary", KindFile, Binary(), -1, kDefaults, 1},
        {"megabyte_comment", KindFile,
         "d , n , 10.0.0.1 , m , 1 , 2 , 3 , 4 , " + megabyte + "\r\n", 1, kDefaults, 1},
        {"megabyte_without_separators", KindFile, megabyte, 1, kDefaults, 1},
        {"fewer_fields", KindFile, "d,srv,192.168.0.6,mac,3", 0, Stats(3, 0, 0, 0), 1},
        {"more_fields", KindFile, "d , n , 10.0.0.1 , m , 1 , 2 , 3 , 4 , c , x , y,z\n", 1,
         kDefaults, 1},
        {"non_numeric_and_40_digits", KindFile,
         "d , n , 192.168.0.6 , m , abc , 1234567890123456789012345678901234567890 , "
         "-99999999999999999999 , 12x , c\n",
         0, Stats(0, -834729262, -1661992959, 12), 1},
        {"count_minus_2", KindFile, "d , n , 192.168.0.6 , m , -2 , 100 , 200 , 300 , c\n", 0,
         Stats(0, 100, 200, 300), 1},
        {"count_minus_5", KindFile,
         "d , n , 10.0.0.1 , m , -5 , 1 , 2 , 3 , c\n"
         "d , n , 192.168.0.6 , m , -5 , 100 , 200 , 300 , c\n",
         1, Stats(0, 100, 200, 300), 1},
        {"averages_zero_or_below", KindFile, "d , n , 192.168.0.6 , m , 4 , 0 , -3 , -100 , c\n", 0,
         Stats(4, 0, -3, -100), 1},
        {"five_hundred_servers", KindFile, ManyServers(500), 500, kDefaults, 1},
        {"invalid_utf8", KindFile, "d , n\xff\xfe , 10.0.0.1 , m , 1 , 2 , 3 , 4 , \xc3\x28\xed\xa0\x80\n",
         1, kDefaults, 1},
        {"only_line_ends", KindFile, "\r\n\n\r", 3, kDefaults, 1},
        {"too_many_lines", KindFile, QByteArray(kHistoryMaxLines + 1, '\n'), 0, kDefaults, 0},
        {"folder_of_that_name", KindFolder, "", 0, kDefaults, 0},
        {"fifo_of_that_name", KindFifo, "", 0, kDefaults, 0},
        {"too_large_to_read", KindSparse, "", 0, kDefaults, 0},
        {"parent_is_a_file", KindUnderFile, "", 0, kDefaults, 0},
        {"unreadable", KindUnreadable, ManyServers(3), 0, kDefaults, 0},
    };
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {
protected:
    QString Prepare(const BadInput& c) {
        QString path = dir.filePath(QStringLiteral("zorbelfink.his"));
        const QByteArray native = QFile::encodeName(path);
        switch (c.kind) {
            case KindFile: WriteBytes(path, c.bytes); break;
            case KindFolder: QDir(dir.path()).mkdir(QStringLiteral("zorbelfink.his")); break;
            case KindFifo: mkfifo(native.constData(), 0600); break;
            case KindSparse:
                WriteBytes(path, "x");
                truncate(native.constData(), kHistoryMaxBytes + 1);
                break;
            case KindUnderFile:
                WriteBytes(dir.filePath(QStringLiteral("plain")), "x");
                path = dir.filePath(QStringLiteral("plain/zorbelfink.his"));
                break;
            case KindUnreadable:
                WriteBytes(path, c.bytes);
                chmod(native.constData(), 0);
                break;
        }
        return path;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_P(BadInputTest, NeverCrashesHangsOrLosesALine) {
    const BadInput& c = GetParam();
    if (c.kind == KindUnreadable && geteuid() == 0) {
        GTEST_SKIP() << "root reads any file; the over-large file case covers an unreadable one";
    }
    const QString path = Prepare(c);
    const QFileInfo before(path);

    WakeStats stats;
    QString name;
    HistoryStore store;
    QElapsedTimer timer;
    timer.start();
    LoadHistory(path, kServer, stats, name, store);
    EXPECT_LT(timer.elapsed(), 5000);
    if (c.records >= 0) {
        EXPECT_EQ(store.recordCount, c.records);
    }
    EXPECT_EQ(stats.wakeCount, c.stats.wakeCount);
    EXPECT_EQ(stats.warmAverageMs, c.stats.warmAverageMs);
    EXPECT_EQ(stats.overallAverageMs, c.stats.overallAverageMs);
    EXPECT_EQ(stats.coldAverageMs, c.stats.coldAverageMs);

    const HistoryStore others = store;
    FakeClock clock;
    Settings settings;
    settings.serverAddress = kServer;
    const int32_t start = clock.Now();
    clock.Advance(20000);
    int32_t wakeTimeMs = 0;
    ClassifyAndRecord(start, NowDateStamp(), settings, name, stats, store, wakeTimeMs);
    EXPECT_GE(stats.wakeCount, 1);
    EXPECT_EQ(SaveHistory(path, store), c.saved);

    if (c.saved) {
        const QByteArray written = ReadBytes(path);
        EXPECT_EQ(QString::fromUtf8(written).toUtf8(), written) << "not valid UTF-8";
        WakeStats none;
        QString noName;
        HistoryStore reread;
        LoadHistory(path, QStringLiteral("no such server"), none, noName, reread);
        ASSERT_EQ(reread.recordCount, others.recordCount + 1);
        for (int i = 1; i <= others.recordCount; ++i) {
            EXPECT_TRUE(reread.records.contains(others.records[i])) << "line " << i << " lost";
        }
    } else if (c.kind == KindFile || c.kind == KindUnreadable) {
        chmod(QFile::encodeName(path).constData(), 0600);
        EXPECT_EQ(ReadBytes(path), c.bytes) << "the unread file was changed";
    } else {
        const QFileInfo after(path);
        EXPECT_EQ(after.exists(), before.exists());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.size(), before.size());
    }
}

INSTANTIATE_TEST_SUITE_P(HistoryFile, BadInputTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadInput>& param) {
                             return std::string(param.param.name);
                         });
