/*
 * Runs the saving, loading, path choice and text rules of the history against real files in a
 * temporary folder and checks the bytes that result. Many tests follow one path: seed a file with
 * WriteBytes, load it for one server address, hand a record or a WakeUp to a save, then read the
 * file back. Loading hands out the numbers and name of the server's line, while the other servers'
 * lines are merged by the save, so the merged result shows in the file. The HistoryText tests work
 * on strings and numbers without a file.
 */
#include "history/history_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include "common/install_location.h"
#include "common/number_text.h"
#include "history/history_line.h"
#include "history/line_reader.h"
#include "history/wake_class.h"
#include "tests/history/history_test_util.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_home.h"

namespace {

const QString kServer = QStringLiteral("192.168.0.6");

// The four numbers all differ, so a swapped column shows in a byte comparison. The comment already
// ends in the marker " *".
HistoryRecord ExampleRecord() {
    HistoryRecord r;
    r.dateStamp = QStringLiteral("02/03/2024 07:05:03");
    r.serverName = QStringLiteral("unresolved");
    r.serverAddress = kServer;
    r.macAddress = QStringLiteral("01:23:45:67:89:AB");
    r.wakeCount = 12;
    r.warmAverageMs = 9850;
    r.overallAverageMs = 24100;
    r.coldAverageMs = 41000;
    r.comment = QStringLiteral("15234 warm *");
    return r;
}

QStringList AddressesOf(const HistoryStore& store) {
    QStringList addresses;
    // Records are numbered from 1 to recordCount; a loop from 0 would miss the last one.
    for (int i = 1; i <= store.recordCount; ++i) addresses << store.records[i].serverAddress;
    return addresses;
}

class HistoryFileTest : public ::testing::Test {
protected:
    QString PathOf(const char* name) { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(HistoryFileTest, WritesTheExactLineFormat) {
    HistoryStore store;
    AddHistoryRecord(store, ExampleRecord());
    HistoryRecord negative = ExampleRecord();
    negative.serverAddress = QStringLiteral("10.0.0.2");
    // An empty name keeps its column, which leaves two spaces between the commas; without it the
    // address and the numbers would shift to the left.
    negative.serverName.clear();
    negative.warmAverageMs = -5;
    AddHistoryRecord(store, negative);
    const QString path = PathOf("zorbelfink.his");
    ASSERT_EQ(SaveHistory(path, store), 1);
    // Both lines end in "*" because both records came through the store. The save takes the marker
    // off lines it reads back from the file.
    EXPECT_EQ(ReadBytes(path),
              QByteArray("02/03/2024 07:05:03 ,  , 10.0.0.2 , 01:23:45:67:89:AB , 12 , -5 , 24100 "
                         ", 41000 , 15234 warm *\r\n"
                         "02/03/2024 07:05:03 , unresolved , 192.168.0.6 , 01:23:45:67:89:AB , 12 "
                         ", 9850 , 24100 , 41000 , 15234 warm *\r\n"));
}

TEST_F(HistoryFileTest, KeepsOthersSortedAndMarksOnlyTheNewLine) {
    const QString path = PathOf("zorbelfink.his");
    // The seeds are an unmarked line that has to survive, the server's own line with padding
    // around its address, and a marked line that stands last although its address sorts first.
    WriteBytes(path,
               "01/01/2024 10:00:00 , a , 192.168.0.10 , 11:11:11:11:11:11 , 3 , 1 , 2 , 3 , 900 hot\r\n"
               "01/01/2024 10:00:00 , mine ,   192.168.0.6   , 22:22:22:22:22:22 , 24 , 9000 , 24000 , 41000 , 1 warm\r\n"
               "01/01/2024 10:00:00 , b , 10.0.0.2 , 33:33:33:33:33:33 , 4 , 5 , 6 , 7 , 15234 warm *\r\n");
    WakeStats stats;
    QString name;
    HistoryStore store;
    LoadHistory(path, kServer, stats, name, store);
    // The padded line is the server's: fields 6, 7, 8 are warm, overall, cold.
    EXPECT_EQ(name, QStringLiteral("mine"));
    EXPECT_EQ(stats.wakeCount, 24);
    EXPECT_EQ(stats.warmAverageMs, 9000);
    EXPECT_EQ(stats.overallAverageMs, 24000);
    EXPECT_EQ(stats.coldAverageMs, 41000);
    // The others stay in the file until the save reads them again.
    EXPECT_EQ(store.recordCount, 0);

    FakeClock clock;
    Settings settings;
    settings.serverAddress = kServer;
    settings.macAddress = QStringLiteral("22:22:22:22:22:22");
    const int32_t start = clock.Now();
    // These 15234 ms become the wake time from which the averages and the comment are made.
    clock.Advance(15234);
    const WakeUp wake = FinishedWakeUp(start, QStringLiteral("02/03/2024 07:05:03"), settings, name);
    CountedWake counted;
    // The store is still empty here: the save finds the server's line in the file, counts the
    // wake-up into it and hands the outcome back through counted.
    ASSERT_EQ(SaveWakeUp(path, store, wake, counted), 1);
    EXPECT_EQ(counted.bootClass, kBootWarm);
    const QList<QByteArray> lines = ReadBytes(path).split('\n');
    // Three lines give four pieces, since the text after the last LF is an empty one. The CR stays
    // on the first three.
    ASSERT_EQ(lines.size(), 4);
    // The marked line is written anew from its fields: 6, 7, 8 in their places.
    EXPECT_EQ(lines[0],
              QByteArray("01/01/2024 10:00:00 , b , 10.0.0.2 , 33:33:33:33:33:33 , 4 , 5 , "
                         "6 , 7 , 15234 warm\r"));
    EXPECT_TRUE(lines[1].endsWith(" , 192.168.0.10 , 11:11:11:11:11:11 , 3 , 1 , 2 , 3 , 900 hot\r"));
    // The averages lean on the old ones and are cut, not rounded: warm (9000 * 10 + 15234) / 11 =
    // 9566, overall (24000 * 10 + 15234) / 11 = 23203, cold (41000 * 20 + 15234) / 21 = 39773.
    EXPECT_EQ(lines[2], QByteArray("02/03/2024 07:05:03 , mine , 192.168.0.6 , 22:22:22:22:22:22 "
                                   ", 25 , 9566 , 23203 , 39773 , 15234 warm *\r"));
    EXPECT_EQ(lines[3], QByteArray());
}

TEST_F(HistoryFileTest, SortsByUtf16CodeUnits) {
    // Not numeric, not locale order, not code point order: U+1F600 is stored as
    // D83D DE00 and so comes before U+FFFD.
    const QStringList unsorted{"192.168.0.6", "b",  "10.0.0.2", "\uFFFD", "192.168.0.10",
                               "B",           "",   "a",        "\U0001F600", "192.168.0.1"};
    const QStringList sorted{"",  "10.0.0.2", "192.168.0.1", "192.168.0.10", "192.168.0.6",
                             "B", "a",        "b",           "\U0001F600",     "\uFFFD"};
    HistoryStore store;
    for (const QString& address : unsorted) {
        HistoryRecord r = ExampleRecord();
        r.serverAddress = address;
        AddHistoryRecord(store, r);
    }
    const QString path = PathOf("zorbelfink.his");
    ASSERT_EQ(SaveHistory(path, store), 1);
    EXPECT_EQ(AddressesOf(store), sorted);
    EXPECT_EQ(AddressesInFile(path), sorted);
}

TEST_F(HistoryFileTest, MatchingNeedsSpacesOnlyAndTheLastMatchWins) {
    const QString path = PathOf("zorbelfink.his");
    // Trimming an address takes off spaces and leaves tabs, so the middle line belongs to another
    // server. The counts 1, 2 and 5 tell which line was taken.
    WriteBytes(path,
               "d , first , 192.168.0.6 , m , 1 , 100 , 200 , 300 , c\n"
               "d , tab , \t192.168.0.6 , m , 2 , 1 , 2 , 3 , c\n"
               "d , last , 192.168.0.6 , m , 5 , 400 , 500 , 600 , c\n");
    WakeStats stats;
    QString name;
    HistoryStore store;
    LoadHistory(path, kServer, stats, name, store);
    EXPECT_EQ(name, QStringLiteral("last"));
    EXPECT_EQ(stats.wakeCount, 5);
    EXPECT_EQ(stats.warmAverageMs, 400);
    // Saving drops the same lines: both of the server's, not the tab's.
    HistoryRecord mine = ExampleRecord();
    mine.serverName = name;
    AddHistoryRecord(store, mine);
    ASSERT_EQ(SaveHistory(path, store), 1);
    const QVector<HistoryRecord> records = RecordsIn(ReadBytes(path));
    // Three old lines and one new record leave two lines, as "first" and "last" both make way for
    // the record. The tab (0x09) sorts before '1' (0x31), so its line stands first.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].serverAddress, QStringLiteral("\t192.168.0.6"));
    EXPECT_EQ(records[0].serverName, QStringLiteral("tab"));
    EXPECT_EQ(records[1].serverName, QStringLiteral("last"));
}

// CR LF is one line end, but LF CR is two with an empty line between them. A line end at the end
// of the file opens no further line, so "\r\n" is one empty line and an empty file has none.
TEST_F(HistoryFileTest, ReadsEveryKindOfLineEnd) {
    struct Case {
        QByteArray bytes;
        // The third field of "a,b,X" serves as a tag for its line; an empty line yields an empty
        // address.
        QStringList addresses;
    };
    const Case cases[] = {
        {"a,b,A\r\na,b,B\r\n", {"A", "B"}},
        {"a,b,A\na,b,B\n", {"A", "B"}},
        {"a,b,A\ra,b,B\r", {"A", "B"}},
        {"a,b,A\r\na,b,B", {"A", "B"}},
        {"a,b,A\n\ra,b,B", {"A", "", "B"}},
        {"a,b,A\r\r\na,b,B", {"A", "", "B"}},
        {"\r\n", {""}},
        {"a,b,A\n\n", {"A", ""}},
        {"", {}},
        {"\xEF\xBB\xBF"
         "a,b,\xC3\xA9\r\na,b,\xF0\x9F\x98\x80",
         {"\u00E9", "\U0001F600"}},
    };
    const QString path = PathOf("zorbelfink.his");
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        // Small blocks cut lines, line ends and characters at every place.
        for (qsizetype blockSize : {1, 2, 3, 5, 65536}) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            ASSERT_GE(fd, 0);
            LineReader reader = StartLineReader(fd);
            // Has to be set before the first read. In the last case U+1F600 starts at byte 15, so
            // blocks of 3 cut it after three of its four bytes, and the reader must hold these
            // until the fourth arrives.
            reader.blockSize = blockSize;
            QStringList addresses;
            // The loop reuses this string for each line, so toString() copies the address out
            // before the next read.
            QString line;
            while (ReadNextLine(reader, line)) addresses << AddressOf(line).toString();
            ::close(fd);
            EXPECT_EQ(reader.error, 0);
            EXPECT_EQ(addresses, c.addresses)
                << c.bytes.toStdString() << " in blocks of " << blockSize;
        }
        // So does the whole-text rule that the other tests read files with.
        EXPECT_EQ(AddressesInFile(path), c.addresses);
    }
}

TEST_F(HistoryFileTest, ZeroLengthFileExistsAndIsReplacedByOneLine) {
    const QString path = PathOf("zorbelfink.his");
    WriteBytes(path, QByteArray());
    EXPECT_EQ(FileExists(path), 1);
    WakeStats stats;
    // The preset name shows that loading leaves it alone when no line matches. The cold average of
    // 40000 below is likewise a starting value, not one read from the file.
    QString name = QStringLiteral("kept");
    HistoryStore store;
    LoadHistory(path, kServer, stats, name, store);
    EXPECT_EQ(store.recordCount, 0);
    EXPECT_EQ(stats.coldAverageMs, 40000);
    EXPECT_EQ(name, QStringLiteral("kept"));
    AddHistoryRecord(store, ExampleRecord());
    ASSERT_EQ(SaveHistory(path, store), 1);
    EXPECT_EQ(ReadBytes(path).count('\n'), 1);
}

TEST_F(HistoryFileTest, FileExistsNamesFilesOnly) {
    WriteBytes(PathOf("plain"), "x");
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    EXPECT_EQ(FileExists(PathOf("plain")), 1);
    EXPECT_EQ(FileExists(PathOf("folder")), 0);
    EXPECT_EQ(FileExists(PathOf("missing")), 0);
    // A file is used here as if it were a folder, so the lookup itself fails. That counts as not
    // there, and so does the empty path below.
    EXPECT_EQ(FileExists(PathOf("plain") + QStringLiteral("/zorbelfink.his")), 0);
    EXPECT_EQ(FileExists(QString()), 0);
}

TEST_F(HistoryFileTest, PathIsBesideAWritableProgramElseInTheStateFolder) {
    // Never the real home folder.
    const TempHome temp;
    ASSERT_TRUE(temp.ok());
    const QString inState = temp.state() + QStringLiteral("/zorbelfink/zorbelfink.his");
    const QString program = PathOf("zorbelfink");
    EXPECT_EQ(HistoryFilePath(program), PathOf("zorbelfink.his"));

    // A folder that does not exist stands for a read-only one, for root too.
    const QString absent = PathOf("absent/zorbelfink");
    EXPECT_EQ(HistoryFilePath(absent), inState);
    EXPECT_EQ(HistoryFilePath(QString()), inState);
    // A relative XDG_STATE_HOME is ignored.
    qputenv("XDG_STATE_HOME", "relative/state");
    const QString path = HistoryFilePath(absent);
    EXPECT_EQ(path, temp.home() + QStringLiteral("/.local/state/zorbelfink/zorbelfink.his"));

    // Saving creates the missing state folders, private to the user.
    HistoryStore store;
    AddHistoryRecord(store, ExampleRecord());
    ASSERT_EQ(SaveHistory(path, store), 1);
    EXPECT_EQ(FileExists(path), 1);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(temp.home() + QStringLiteral("/.local/state/zorbelfink")).constData(), &info),
              0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Root may write in a folder of mode 0555, so the check would mean nothing there; the absent
    // folder above covers that case.
    if (geteuid() != 0) {
        const QString locked = PathOf("locked");
        QDir(dir.path()).mkdir(QStringLiteral("locked"));
        chmod(QFile::encodeName(locked).constData(), 0555);
        EXPECT_NE(HistoryFilePath(locked + QStringLiteral("/zorbelfink")),
                  locked + QStringLiteral("/zorbelfink.his"));
        chmod(QFile::encodeName(locked).constData(), 0755);
    }
}

TEST_F(HistoryFileTest, AnInstalledCopyNeverKeepsItsHistoryBesideItself) {
    const TempHome temp;
    ASSERT_TRUE(temp.ok());
    const QString inState = temp.state() + QStringLiteral("/zorbelfink/zorbelfink.his");
    // The same writable folder, portable or installed.
    const QString program = PathOf("zorbelfink");
    // The folder is writable both times, so the flag alone sends the installed copy to the state
    // folder.
    EXPECT_EQ(HistoryFilePathFor(program, false), PathOf("zorbelfink.his"));
    EXPECT_EQ(HistoryFilePathFor(program, true), inState);
    // The system's bin folders: root may write them, yet the history stays out.
    for (const QString& bin : InstalledBinFolders())
        EXPECT_EQ(HistoryFilePath(bin + QStringLiteral("/zorbelfink")), inState) << bin.toStdString();
}

TEST_F(HistoryFileTest, FailedWriteLeavesTheOldFileWhole) {
    const QString path = PathOf("zorbelfink.his");
    const QByteArray old = "old , line , 10.0.0.9 , m , 1 , 2 , 3 , 4 , 5 hot\r\n";
    WriteBytes(path, old);
    HistoryStore store;
    HistoryRecord big = ExampleRecord();
    big.comment = QString(200000, QLatin1Char('x'));
    AddHistoryRecord(store, big);

    // A file size limit makes the write fail part way, as a full disk would,
    // and works for root as well.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Lowers just the soft limit: a process without privileges could not raise the hard one again.
    small.rlim_cur = 4096;
    // SIGXFSZ ends the process by default. With the signal ignored, the write returns an error
    // that SaveHistory can report, so this has to come before the limit is set.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = SaveHistory(path, store);
    // Limit and handler hold for the whole process, so both go back before the first check can
    // write any output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(path), old);
    // No temporary file is left; the lock file stays for the next run.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({"zorbelfink.his", "zorbelfink.his.lock"}));
}

TEST(HistoryText, DateStamp) {
    struct tm date {};
    date.tm_mday = 2;
    // A tm counts months from 0 and years from 1900: month 2 prints as 03, year 124 as 2024 and
    // year 5 as 1905. The separator affects the date and not the colons of the time.
    date.tm_mon = 2;
    date.tm_year = 124;
    date.tm_hour = 7;
    date.tm_min = 5;
    date.tm_sec = 3;
    EXPECT_EQ(FormatDateStamp(date, QStringLiteral("/")), QStringLiteral("02/03/2024 07:05:03"));
    EXPECT_EQ(FormatDateStamp(date, QStringLiteral("-")), QStringLiteral("02-03-2024 07:05:03"));
    EXPECT_EQ(FormatDateStamp(date, QStringLiteral("")), QStringLiteral("02032024 07:05:03"));
    date.tm_hour = 23;
    date.tm_year = 5;
    EXPECT_EQ(FormatDateStamp(date, QStringLiteral("/")), QStringLiteral("02/03/1905 23:05:03"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(NowDateStamp())
                    .hasMatch());
}

TEST(HistoryText, StripEndsAndTrimming) {
    struct Case {
        const char* text;
        int32_t fromStart, fromEnd;
        const char* result;
    };
    // A negative count acts as 0, so -4 and 1 turn "abc" into "ab". Two counts of INT32_MAX do not
    // fit a 32-bit sum, which could wrap to -2 and look like nothing to strip.
    const Case cases[] = {
        {"15234 warm *", 0, 2, "15234 warm"}, {"abcd", 1, 1, "bc"}, {"abc", 1, 2, ""},
        {"abc", 0, 0, "abc"},                 {"", 0, 0, ""},       {"ab", 2, 0, ""},
        {"abc", -4, 1, "ab"},                 {"abc", INT32_MAX, INT32_MAX, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripEnds(QString::fromUtf8(c.text), c.fromStart, c.fromEnd),
                  QString::fromUtf8(c.result))
            << c.text << " " << c.fromStart << " " << c.fromEnd;
    }
    EXPECT_EQ(TrimSpaces(u"  \t a \t  "), QStringLiteral("\t a \t"));
    EXPECT_EQ(TrimSpaces(u"    "), QString());
}

TEST(HistoryText, NumbersFollowTheCommandLineRules) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // "$" starts hexadecimal and "%" binary digits, and reading stops at the first character that
    // is no digit: "1 2" is 1. Without digits the result is 0. Too large values wrap modulo 2^32:
    // 10^20 leaves 1661992960, so the last case, one less and negative, gives -1661992959.
    const Case cases[] = {
        {" 12 ", 12},
        {"\t -5", -5},
        {"+7", 7},
        {"$FF", 255},
        {"$ffffff", 16777215},
        {"%101", 5},
        {"-$10", -16},
        {"1500ms", 1500},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"1 2", 1},
        {"$FFFFFFFF", -1},
        {"4294967296", 0},
        {"2147483648", INT32_MIN},
        {"1234567890123456789012345678901234567890", -834729262},
        {"-99999999999999999999", -1661992959},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(HistoryText, MarkerIsStrippedOnceAndOddCommentsReadBackAsWritten) {
    struct Case {
        const char* line;
        const char* comment;
    };
    // Taking two code units off turns "a ***" into "a *" and "a*" into nothing, while a single "*"
    // has just one to give. After U+1F600 the cut would leave half a surrogate pair, so that half
    // goes too.
    const Case cases[] = {
        {"d , n , a , m , 1 , 2 , 3 , 4 , 15234 warm *", "15234 warm"},
        // The comment is the ninth piece of the " , " cut only.
        {"d,n,a,m,1,2,3,4 , 15234 warm *", ""},
        {"d , n , a , m , 1 , 2 , 3 , 4 , 1500 hot", "1500 hot"},
        // A last "*" takes two code units with it, once; no trimming follows.
        {"d , n , a , m , 1 , 2 , 3 , 4 , 100 warm * *", "100 warm *"},
        {"d , n , a , m , 1 , 2 , 3 , 4 , 7 cold  *", "7 cold "},
        {"d , n , a , m , 1 , 2 , 3 , 4 ,  x  *", "x "},
        {"d , n , a , m , 1 , 2 , 3 , 4 , a ***", "a *"},
        {"d , n , a , m , 1 , 2 , 3 , 4 , a*", ""},
        {"d , n , a , m , 1 , 2 , 3 , 4 , *", ""},
        // The two code units before the end would split U+1F600.
        {"d , n , a , m , 1 , 2 , 3 , 4 , x \xf0\x9f\x98\x80*", "x "},
        {"d , n , a , m , 1 , 2 , 3 , 4 , , x", ", x"},
        {"d , n , a , m , 1 , 2 , 3 , 4 , c , more", "c"},
        {"d,n,a,m,1,2,3,4,c", ""},
    };
    for (const Case& c : cases) {
        const HistoryRecord r = ParseHistoryLine(QString::fromUtf8(c.line));
        EXPECT_EQ(r.comment, QString::fromUtf8(c.comment)) << c.line;
        QString again = FormatHistoryLine(r);
        again.chop(2);
        // Formatting adds no marker of its own: the line carries one just when the comment still
        // ends in "*", as "a ***" does after one strip.
        EXPECT_EQ(CarriesMarker(again), r.comment.endsWith(u'*') ? 1 : 0) << c.line;
        // A comment that still ends in "*" or a space reads differently next
        // time, by the rule; every other one reads back as written.
        if (!r.comment.endsWith(u'*') && !r.comment.endsWith(u' ')) {
            EXPECT_EQ(ParseHistoryLine(again), r) << c.line;
        }
    }
}

TEST(HistoryText, WrittenFieldsCannotSplitTheLine) {
    HistoryRecord r = ExampleRecord();
    // CR, LF and each comma in the name become one space, hence the two spaces in "evil  1 2 3".
    // Left in, they would start a second line and push the address out of its column.
    r.serverName = QStringLiteral("evil\r\n1,2,3");
    r.comment = QStringLiteral("12\nhot");
    const QString line = FormatHistoryLine(r);
    EXPECT_EQ(line.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(line.endsWith(QStringLiteral("\r\n")));
    const HistoryRecord back = ParseHistoryLine(QStringView(line).chopped(2));
    EXPECT_EQ(back.serverName, QStringLiteral("evil  1 2 3"));
    EXPECT_EQ(back.serverAddress, kServer);
    EXPECT_EQ(back.coldAverageMs, 41000);
    EXPECT_EQ(back.comment, QStringLiteral("12 hot"));
}
