/*
 * Writes desktop launchers and autostart entries into a temporary home, then checks them by
 * reading their keys and modes and by really starting them. CreateDesktopShortcutAt and
 * StoreAutorunEntryAt turn a command line into an entry, LaunchWithGLib starts it with the argv
 * recorder as the program, and the recorded arguments are compared with the line that went in. The
 * desktop folder comes from the user-dirs file, so a test that needs another folder writes that
 * file before it asks for DesktopFolderPath.
 */
#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/desktop_entry.h"
#include "common/program_path.h"
#include "entry_support.h"
#include "startup/autorun.h"
#include "startup/command_line.h"
#include "ui/desktop_shortcut.h"

#include <sys/stat.h>

namespace {

// GoogleTest builds a new fixture for each test, so each has its own temp_ and sees no user-dirs
// file or entry of another test.
class Launcher : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so nothing is written without a
    // working temporary home.
    void SetUp() override { ASSERT_TRUE(temp_.ok()); }
    void WriteUserDirs(const QByteArray& text) { ASSERT_TRUE(temp_.WriteUserDirs(text)); }
    // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that
    // returns a QString. A key that cannot be read is thus reported and the test goes on.
    QString Key(const QString& file, const char* key) {
        QString value;
        EXPECT_EQ(ReadDesktopKey(file, QString::fromLatin1(key), &value), 0) << key;
        return value;
    }
    TempHome temp_;
};

}  // namespace

// The last assignment wins, comment lines are skipped, and a trailing slash is dropped. $HOME
// counts only as a whole path component, so "$HOMEWORK/x" gives nothing, and neither does a
// relative folder. An escaped quote loses its backslash.
TEST_F(Launcher, UserDirsTable) {
    const QString home = QStringLiteral("/h");
    struct Case {
        const char* text;
        const char* folder;
    };
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/h/Desktop"},
        {"# XDG_DESKTOP_DIR=\"/no\"\nXDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n  XDG_DESKTOP_DIR=\"$HOME/Schreibtisch/\"\n", "/h/Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"/data/desk top\"\n", "/data/desk top"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/h"},
        {"XDG_DESKTOP_DIR=\"relative/desk\"\n", ""},
        {"XDG_DESKTOP_DIR=\"$HOMEWORK/x\"\n", ""},
        {"XDG_DESKTOP_DIR=\"/a\"\nXDG_DESKTOP_DIR=\"/b\"\n", "/b"},
        {"XDG_DESKTOP_DIR=\"$HOME/say \\\"hi\\\"\"\n", "/h/say \"hi\""},
        {"", ""},
    };
    // Qt treats a null and an empty QString as equal, so the rows with "" accept either.
    for (const Case& c : cases)
        EXPECT_EQ(DesktopFolderFromUserDirs(QString::fromUtf8(c.text), home), QString::fromUtf8(c.folder)) << c.text;
}

// A password in an entry is for its owner alone: the autostart entry is
// 0600, the launcher 0700; a password file's name is no secret. Each row
// replaces the entries of the row before, so the mode follows the content.
TEST_F(Launcher, EntriesHoldingAPasswordAreTheOwnersOnly) {
    struct Case {
        const char* line;
        mode_t autostart, launcher;
    };
    // Open and secret lines alternate, so each row must change the mode that the row before has
    // left: 0644, 0600, 0644 and so on for the autostart entry. The keyword counts in any case,
    // but without a value after it there is nothing to hide.
    const Case cases[] = {
        {"server 198.51.100.2 mac 02:5E:10:00:00:02 ", 0644, 0755},
        {"server 198.51.100.2 password 01:02:03:04:05:06 ", 0600, 0700},
        {"server 198.51.100.2 password @/home/u/.wol-password ", 0644, 0755},
        {"server 198.51.100.2 PASSWORD 'a b' ", 0600, 0700},
        {"server 198.51.100.2 password ", 0644, 0755},
        // typed into the other parameters, or as another keyword's value: kept secret all the same
        {"server 198.51.100.2 retry password 01:02:03:04 ", 0600, 0700},
    };
    const QString desktop = DesktopFolderPath();
    const QString autostart = temp_.config() + QStringLiteral("/autostart/zorbelfink.desktop");
    const QString launcher = desktop + QStringLiteral("/zorbelfink 198.51.100.2.desktop");
    // The mask drops the file type and keeps the permission and special bits. If stat fails the
    // result is 07777, which no row expects, so a missing file cannot pass.
    auto mode = [](const QString& file) {
        struct stat info {};
        return stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : 07777u;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromLatin1(c.line);
        ASSERT_EQ(StoreAutorunEntryAt(autostart, RecorderPath(), line), 0);
        ASSERT_EQ(CreateDesktopShortcutAt(desktop, RecorderPath(), QStringLiteral("198.51.100.2"), line), 0);
        EXPECT_EQ(mode(autostart), c.autostart);
        EXPECT_EQ(mode(launcher), c.launcher);
    }
}

TEST_F(Launcher, DesktopFolderFromUserDirsOrDefault) {
    EXPECT_EQ(DesktopFolderPath(), temp_.home() + QStringLiteral("/Desktop"));
    // The literal is split after \xA4 because "c" is a hex digit and would be read as part of the
    // escape. The folder asked for above must not be remembered, since the next call has to see
    // this file.
    WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/Arbeitsfl\xC3\xA4" "che\"\n");
    EXPECT_EQ(DesktopFolderPath(), temp_.home() + QString::fromUtf8("/Arbeitsfl\xC3\xA4" "che"));
}

TEST_F(Launcher, WritesAnExecutableValidLauncherThatRuns) {
    WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    const QString desktop = DesktopFolderPath();
    const QString program = RecorderPath();
    const QString line = QStringLiteral("server 192.168.0.21 adapter '192.168.*.*' mac D0:50:99:48:E1:9D ");
    ASSERT_EQ(CreateDesktopShortcutAt(desktop, program, QStringLiteral("192.168.0.21"), line), 0);

    const QString file = desktop + QStringLiteral("/zorbelfink 192.168.0.21.desktop");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files), QStringList{QStringLiteral("zorbelfink 192.168.0.21.desktop")});
    const auto exe = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // Masking first and comparing with the full set demands all three execute bits; a plain test
    // for non-zero would accept one.
    EXPECT_EQ(QFileInfo(file).permissions() & exe, exe);
    EXPECT_EQ(Key(file, "Path"), FolderOf(program));
    EXPECT_EQ(Key(file, "Icon"), FolderOf(program) + QStringLiteral("zorbelfink.png"));
    EXPECT_EQ(Key(file, "Name"), QStringLiteral("Zorbelfink 192.168.0.21"));

    EXPECT_EQ(DesktopFileProblems(file), QString());

    const LaunchRecord run = LaunchWithGLib(file);
    ASSERT_TRUE(run.error.isEmpty()) << qPrintable(run.error);
    NoAutorun hooks;
    // The hooks supply no autorun entry, so the result comes from the recorded arguments alone.
    // The single quotes around 192.168.*.* are gone once the entry is launched, and
    // TakeCommandLine puts double quotes around the value again and leaves no trailing blank.
    EXPECT_EQ(TakeCommandLine(run.args, hooks),
              QStringLiteral("server 192.168.0.21 adapter \"192.168.*.*\" mac D0:50:99:48:E1:9D"));
    // Canonical paths are compared because the started program may report its folder with symbolic
    // links resolved.
    EXPECT_EQ(QDir(run.cwd).canonicalPath(), QDir(FolderOf(program)).canonicalPath());
}

// Both entries the program writes name it in TryExec: a desktop neither shows
// nor starts them once that file is gone, wherever it was (spaces, "%").
TEST_F(Launcher, EntriesOfARemovedProgramAreNotStarted) {
    // In an Exec line a space needs quoting and "%" starts a field code, while TryExec holds the
    // plain path. This folder name tries both.
    const QString folder = temp_.scratch() + QStringLiteral("/my tools 100%");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/argv_recorder");
    const QString line = QStringLiteral("server 192.168.0.21 mac D0:50:99:48:E1:9D ");
    const QString desktop = temp_.scratch() + QStringLiteral("/Desktop");
    const QString autorun = temp_.config() + QStringLiteral("/autostart/zorbelfink.desktop");
    // A copy is used because the program is deleted below, and other tests still need the recorder
    // itself.
    ASSERT_TRUE(QFile::copy(RecorderPath(), program));
    ASSERT_EQ(CreateDesktopShortcutAt(desktop, program, QStringLiteral("192.168.0.21"), line), 0);
    ASSERT_EQ(StoreAutorunEntryAt(autorun, program, line), 0);
    // Both entries must start while the program exists; only then does the failure after its
    // removal show that TryExec is the cause.
    for (const QString& file : {desktop + QStringLiteral("/zorbelfink 192.168.0.21.desktop"), autorun}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(Key(file, "TryExec"), program);
        const LaunchRecord run = LaunchWithGLib(file);
        EXPECT_TRUE(run.error.isEmpty()) << qPrintable(run.error);
        EXPECT_FALSE(run.args.isEmpty());
    }
    ASSERT_TRUE(QFile::remove(program));
    for (const QString& file : {desktop + QStringLiteral("/zorbelfink 192.168.0.21.desktop"), autorun}) {
        SCOPED_TRACE(file.toStdString());
        const LaunchRecord run = LaunchWithGLib(file);
        // This is the message glib_launch prints when GLib returns no entry for the file, as it
        // does when TryExec names no program. Nothing has been launched at that point.
        EXPECT_TRUE(run.error.contains(QStringLiteral("GLib cannot load"))) << qPrintable(run.error);
    }
}

TEST_F(Launcher, ReplacesSameServerAndAddsAnother) {
    const QString desktop = temp_.home() + QStringLiteral("/Desktop");
    const QString program = RecorderPath();
    ASSERT_EQ(CreateDesktopShortcutAt(desktop, program, QStringLiteral("10.0.0.5"), QStringLiteral("server 10.0.0.5 ")), 0);
    ASSERT_EQ(CreateDesktopShortcutAt(desktop, program, QStringLiteral("10.0.0.5"), QStringLiteral("server 10.0.0.5 slow ")), 0);
    ASSERT_EQ(CreateDesktopShortcutAt(desktop, program, QStringLiteral("10.0.0.6"), QStringLiteral("server 10.0.0.6 ")), 0);
    // No temporary files are left beside them.
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("zorbelfink 10.0.0.5.desktop"), QStringLiteral("zorbelfink 10.0.0.6.desktop")}));
    const LaunchRecord run = LaunchWithGLib(desktop + QStringLiteral("/zorbelfink 10.0.0.5.desktop"));
    ASSERT_TRUE(run.error.isEmpty()) << qPrintable(run.error);
    EXPECT_EQ(run.args, (QStringList{QStringLiteral("server"), QStringLiteral("10.0.0.5"), QStringLiteral("slow")}));
}

TEST_F(Launcher, RefusesNamesThatLeaveTheFolder) {
    const QString desktop = temp_.home() + QStringLiteral("/Desktop");
    QDir().mkpath(desktop);
    // The server becomes part of the file name, so anything with a slash is refused, as are an
    // empty name, ".." and an otherwise good address that ends in a newline.
    const char* bad[] = {"", "../../x", "/etc/x", "..", "a/b", "1.2.3.4\n"};
    for (const char* server : bad)
        EXPECT_EQ(CreateDesktopShortcutAt(desktop, RecorderPath(), QString::fromUtf8(server), QStringLiteral("x")), -3) << server;
    EXPECT_TRUE(QDir(desktop).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // Hidden entries are listed too, so this also relies on the temporary home being empty at the
    // start.
    EXPECT_TRUE(QDir(temp_.home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList{QStringLiteral("Desktop")});
}

TEST_F(Launcher, DefaultFolderIsCreated) {
    // This form is given neither folder nor program: it takes the default desktop folder and the
    // running program, which is why Path is compared with the folder of ProgramPath().
    ASSERT_EQ(CreateDesktopShortcut(QStringLiteral("192.168.0.21"), QStringLiteral("server 192.168.0.21 ")), 0);
    const QString file = temp_.home() + QStringLiteral("/Desktop/zorbelfink 192.168.0.21.desktop");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(Key(file, "Path"), FolderOf(ProgramPath()));
}
