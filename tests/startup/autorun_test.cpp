#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "common/number_text.h"
#include "common/program_path.h"
#include "entry_support.h"
#include "resources/help_text.h"
#include "startup/autorun.h"
#include "startup/command_line.h"
#include "startup/headless_parser_hooks.h"

namespace {

class Autorun : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on without
    // its temporary home.
    void SetUp() override { ASSERT_TRUE(temp_.ok()); }
    QString EntryFile() const { return temp_.config() + QStringLiteral("/autostart/zorbelfink.desktop"); }
    TempHome temp_;
};

// The ASSERT macros need a void function and leave only this helper, not the calling test. The
// file is closed, and its bytes flushed, when f goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(Autorun, MissingEntry) {
    // A marker value: a failed read must leave the caller's string as it was.
    QString data = QStringLiteral("kept");
    EXPECT_NE(ReadAutorunEntry(&data), 0);
    EXPECT_EQ(data, QStringLiteral("kept"));
    EXPECT_EQ(RemoveAutorunEntry(), ENOENT);
    // Neither reading nor removing may create the folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(temp_.config() + QStringLiteral("/autostart")));
}

TEST_F(Autorun, StoreReadReplaceRemove) {
    EXPECT_EQ(AutorunEntryPath(), EntryFile());
    ASSERT_EQ(StoreAutorunEntry(QStringLiteral("server 192.168.0.6 ")), 0);  // creates the folder
    QString data;
    ASSERT_EQ(ReadAutorunEntry(&data), 0);
    // The stored data is the quoted program path, a space and the typed text, with its trailing
    // space kept.
    EXPECT_EQ(data, u'"' + ProgramPath() + QStringLiteral("\" server 192.168.0.6 "));
    // The quoted path is cut off, the rest trimmed and " gui" added, so the trailing space does
    // not end up doubled.
    EXPECT_EQ(AutorunCommandLine(data), QStringLiteral("server 192.168.0.6 gui"));
    HeadlessParserHooks hooks;
    // With no arguments given, the command line comes from the stored entry.
    EXPECT_EQ(TakeCommandLine({}, hooks), QStringLiteral("server 192.168.0.6 gui"));

    ASSERT_EQ(StoreAutorunEntry(QStringLiteral("router 10.0.0.1 ")), 0);
    ASSERT_EQ(ReadAutorunEntry(&data), 0);
    EXPECT_EQ(AutorunCommandLine(data), QStringLiteral("router 10.0.0.1 gui"));
    // Storing again replaces the entry under the same name. QDir::Files leaves out hidden files,
    // so this counts visible ones.
    EXPECT_EQ(QDir(temp_.config() + QStringLiteral("/autostart")).entryList(QDir::Files).size(), 1);

    EXPECT_EQ(RemoveAutorunEntry(), 0);
    EXPECT_NE(ReadAutorunEntry(&data), 0);
    EXPECT_EQ(RemoveAutorunEntry(), ENOENT);
}

TEST_F(Autorun, ConfigHomeFallsBackToHome) {
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutorunEntryPath(), temp_.home() + QStringLiteral("/.config/autostart/zorbelfink.desktop"));
    qputenv("XDG_CONFIG_HOME", "relative/config");  // relative paths are to be ignored
    EXPECT_EQ(AutorunEntryPath(), temp_.home() + QStringLiteral("/.config/autostart/zorbelfink.desktop"));
}

TEST_F(Autorun, UnstorableTextKeepsTheOldEntry) {
    ASSERT_EQ(StoreAutorunEntry(QStringLiteral("server 1.2.3.4")), 0);
    const QByteArray before = ReadFile(EntryFile());
    // Control characters such as these give -2, apart from the -1 of a failed write. Tab, newline
    // and carriage return can be stored, as the round trip below shows.
    EXPECT_EQ(StoreAutorunEntry(QStringLiteral("server \x01\x1b")), -2);
    EXPECT_EQ(ReadFile(EntryFile()), before);
}

TEST_F(Autorun, BlockedFolderFailsWithoutHarm) {
    // A plain file where the folder should be blocks the store even for root, whom permission bits
    // would not stop.
    WriteFile(temp_.config() + QStringLiteral("/autostart"), "not a folder");
    EXPECT_EQ(StoreAutorunEntry(QStringLiteral("server 1.2.3.4")), -1);
    EXPECT_EQ(ReadFile(temp_.config() + QStringLiteral("/autostart")), QByteArray("not a folder"));
    QString data;
    EXPECT_NE(ReadAutorunEntry(&data), 0);
    // ENOTDIR, not ENOENT: a part of the path exists but is no folder.
    EXPECT_EQ(RemoveAutorunEntry(), ENOTDIR);
}

// Files that are damaged or not ours read as "no entry", or as their data
// where our key is there, and reading never changes them.
TEST_F(Autorun, DamagedOrForeignFiles) {
    struct Case {
        const char* name;
        // A QByteArray with a given length, since the binary row holds NUL bytes that would end a
        // C string.
        QByteArray bytes;
        int status;
        // nullptr means the read fails and must leave the caller's string untouched.
        const char* data;
    };
    const Case cases[] = {
        {"empty", "", -1, nullptr},
        {"binary", QByteArray("\x00\xff\xfe[Desk\x00top", 13), -1, nullptr},
        {"foreign entry", "[Desktop Entry]\nType=Application\nExec=other\n", -1, nullptr},
        {"key in another group", "[Other]\nX-Zorbelfink-Data=\"/z\" server 1\n", -1, nullptr},
        {"localized key only", "[Desktop Entry]\nX-Zorbelfink-Data[de]=\"/z\" x\n", -1, nullptr},
        {"key with spaces, CRLF", "[Desktop Entry]\r\nX-Zorbelfink-Data = \"/z\" server 1\\s\r\n", 0, "\"/z\" server 1 "},
        {"broken UTF-8 around our key", "\xff\xff\n[Desktop Entry]\nX-Zorbelfink-Data=\"/z\" a\n\xc3(\n", 0, "\"/z\" a"},
        {"first of two", "[Desktop Entry]\nX-Zorbelfink-Data=\"/z\" one\nX-Zorbelfink-Data=\"/z\" two\n", 0, "\"/z\" one"},
    };
    for (const Case& c : cases) {
        WriteFile(EntryFile(), c.bytes);
        const QDateTime stamp = QFileInfo(EntryFile()).lastModified();
        QString data = QStringLiteral("untouched");
        // Any nonzero status is folded into -1, so the table does not fix which error a damaged
        // file gives.
        EXPECT_EQ(ReadAutorunEntry(&data) == 0 ? 0 : -1, c.status) << c.name;
        EXPECT_EQ(data, c.data ? QString::fromUtf8(c.data) : QStringLiteral("untouched")) << c.name;
        HeadlessParserHooks hooks;
        // The intake reads the entry too, and must not repair or rewrite what it finds.
        TakeCommandLine({}, hooks);
        EXPECT_EQ(ReadFile(EntryFile()), c.bytes) << c.name;
        // Catches a rewrite with equal bytes, and for the empty row also a deletion, which
        // ReadFile alone cannot tell from an empty file.
        EXPECT_EQ(QFileInfo(EntryFile()).lastModified(), stamp) << c.name;
    }
}

// Typed text of every awkward kind survives both ways back: the stored data
// read back by the intake, and the Exec line as GLib's launcher runs it.
TEST_F(Autorun, AwkwardCommandLinesRoundTrip) {
    struct Case {
        const char* line;
        // In "a  b   'c  d'" the runs of spaces between the words are lost on launch, while those
        // inside quotes survive.
        bool singleSpaced;  // launching keeps the tokens; the text only when single-spaced
    };
    const Case cases[] = {
        {"server 192.168.0.6 ", true},
        {"server 192.168.0.6 mac D0:50:99:48:E1:9D adapter '192.168.*.*' ", true},
        {"adapter '192.168 x' server 1.2.3.4", true},
        {"linger 100% x%%y %u %f %", true},
        {"router $HOME $(touch pwned) ${PATH} $", true},
        {"back\\slash \\\\double end\\", true},
        {"say \"hi there\" \" lone", true},
        {"a;b && c | d > e < f", true},
        {"`touch pwned` ~ * ? #hash (paren)", true},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", true},
        {"tab\there new\nline cr\rret", true},
        {"'  spaced  ' '' it''s", true},
        {"unterminated 'quote here  ", true},
        {"=equals key=value [group] -dash", true},
        {"a  b   'c  d'", false},
        // Spaces of other kinds are text: only ASCII spaces are trimmed.
        {"server 1.2.3.4\xC2\xA0", true},
        {"\xE3\x80\x80mac x\xE3\x80\x80", true},
    };
    // Launchers look for the program by the Exec line's first word before
    // they turn "%%" into "%": a path with "%" in it must still be found.
    const QString percentFolder = temp_.scratch() + QStringLiteral("/100% x=%u $y");
    ASSERT_TRUE(QDir().mkpath(percentFolder));
    const QString percentProgram = percentFolder + QStringLiteral("/argv_recorder");
    // QFile::copy carries the permissions over, so the copy can be run as well.
    ASSERT_TRUE(QFile::copy(RecorderPath(), percentProgram));
    NoAutorun noAutorun;
    for (const QString& program : {RecorderPath(), percentProgram}) {
        for (const Case& c : cases) {
            const QString line = QString::fromUtf8(c.line);
            // The rows have no names, so these traces tell which text and which program a failure
            // belongs to.
            SCOPED_TRACE(c.line);
            SCOPED_TRACE(program.toStdString());
            // Takes the program explicitly, so that the entry starts the recorder and not this
            // test binary.
            ASSERT_EQ(StoreAutorunEntryAt(EntryFile(), program, line), 0);

            QString data;
            ASSERT_EQ(ReadAutorunEntry(&data), 0);
            EXPECT_EQ(data, AutorunData(program, line));
            EXPECT_EQ(AutorunCommandLine(data), TrimSpaces(line) + QStringLiteral(" gui"));

            // An empty string means no complaints: awkward text must still leave a well-formed
            // desktop file.
            EXPECT_EQ(DesktopFileProblems(EntryFile()), QString());

            const LaunchRecord run = LaunchWithGLib(EntryFile());
            ASSERT_TRUE(run.error.isEmpty()) << qPrintable(run.error);
            QString expected = TrimSpaces(line);
            // Arguments that need quoting come back from the intake in double quotes, so
            // '192.168.*.*' is expected as "192.168.*.*".
            expected.replace(u'\'', u'"');
            // Built from the launched arguments, so no " gui" is expected here, unlike the data
            // read back above.
            const QString intake = TakeCommandLine(run.args, noAutorun);
            // Tokens must match for each row; the exact text is compared only where no unquoted
            // run of spaces could collapse.
            EXPECT_EQ(SplitTokens(intake), SplitTokens(expected));
            if (c.singleSpaced) {
                EXPECT_EQ(intake, expected);
            }
        }
    }
}
