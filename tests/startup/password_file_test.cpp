// `password @FILE`: what such a file may hold and who may read it.
#include "startup/password_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/qstring_print.h"
#include "sequence/wake_step.h"

namespace {

enum Kind { File, Folder, Missing };

// Each row puts a file, a folder or nothing at its own path, then checks both results of
// ReadPasswordFile: the returned problem, empty on success, and the text it fills in.
TEST(PasswordFile, OnlyAFileForItsOwnerAloneServes) {
    struct Case {
        const char* name;
        Kind kind;
        QByteArray bytes;
        mode_t mode;
        QString text;     // read when `problem` is ""
        QString problem;  // "%1" stands for the path
    };
    // In these rows a permission bit for group or others refuses the file, even the write-only
    // 0620, which gets the same message; 0400 is stricter than 0600 and passes.
    const Case cases[] = {
        {"plain", File, "01:02:03:04:05:06", 0600, "01:02:03:04:05:06", ""},
        {"line end", File, "01:02:03:04\n", 0600, "01:02:03:04", ""},
        {"CR LF", File, "a1-b2-c3-d4-e5-f6\r\n", 0400, "a1-b2-c3-d4-e5-f6", ""},
        // only one line end goes: more is no password (the packet rule says so later)
        {"two line ends", File, "01:02:03:04\n\n", 0600, "01:02:03:04\n", ""},
        {"group may read", File, "01:02:03:04", 0640,
         "", "password file '%1' may be read by other users (mode 0640): it must be 0600 or stricter"},
        {"all may read", File, "01:02:03:04", 0644,
         "", "password file '%1' may be read by other users (mode 0644): it must be 0600 or stricter"},
        {"group may write", File, "01:02:03:04", 0620,
         "", "password file '%1' may be read by other users (mode 0620): it must be 0600 or stricter"},
        {"too long", File, QByteArray(65, 'a'), 0600, "", "password file '%1' holds more than a password"},
        {"folder", Folder, "", 0700, "", "password file '%1' is not a regular file"},
        {"missing", Missing, "", 0600, "", "password file '%1' cannot be read (No such file or directory)"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // chmod and mkdir take bytes in the file system's encoding, not a QString.
        const QByteArray native = QFile::encodeName(path);
        if (c.kind == File) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.bytes), c.bytes.size());
            f.close();
            // The mode is set only after writing and closing: a new file's mode depends on the
            // umask, and a file already at 0400 could not be opened for writing by an ordinary
            // user.
            ASSERT_EQ(chmod(native.constData(), c.mode), 0);
        } else if (c.kind == Folder) {
            ASSERT_EQ(mkdir(native.constData(), c.mode), 0);
        }
        // The old content proves that a refusal also clears the text: rows with a problem expect
        // "", not "left over".
        QString text = QStringLiteral("left over");
        // An empty problem skips arg(), which would warn about a string without a %1 to replace.
        EXPECT_EQ(ReadPasswordFile(path, &text), c.problem.isEmpty() ? QString() : c.problem.arg(path));
        EXPECT_EQ(text, c.text);
    }
    QString text;
    EXPECT_EQ(ReadPasswordFile(QString(), &text), QStringLiteral("password '@' names no file"));
}

// The packet is built from the file's password, or not at all, with the reason.
TEST(PasswordFile, TheWakeOrderTakesTheFilesPassword) {
    // Both files hold the same bytes and differ only in mode, so the refusal of the second can
    // come only from its permissions.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good"));
    const QString open = dir.filePath(QStringLiteral("open"));
    for (const QString& path : {good, open}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 11 characters and the line end make 12 bytes.
        ASSERT_EQ(f.write("0a:0b:0c:0d\n"), 12);
    }
    ASSERT_EQ(chmod(QFile::encodeName(good).constData(), 0600), 0);
    ASSERT_EQ(chmod(QFile::encodeName(open).constData(), 0644), 0);

    Settings s;
    s.wakePassword = u'@' + good;
    // Runs after wakePassword is set and before WakeOrder, which then finds either the file's
    // password or the reason there is none.
    TakePasswordFile(s);
    QString problem;
    EXPECT_EQ(WakeOrder(s, ParseMac(QStringLiteral("02:00:00:00:00:02")), &problem).password, QByteArray("\x0a\x0b\x0c\x0d"));
    EXPECT_EQ(problem, QString());

    s.wakePassword = u'@' + open;
    TakePasswordFile(s);
    // On refusal the order carries an empty password, and the reader's own message arrives behind
    // "magic packet not sent: ".
    EXPECT_TRUE(WakeOrder(s, ParseMac(QStringLiteral("02:00:00:00:00:02")), &problem).password.isEmpty());
    EXPECT_EQ(problem, QStringLiteral("magic packet not sent: password file '%1' may be read by other users "
                                      "(mode 0644): it must be 0600 or stricter").arg(open));

    // a password typed as such is never taken for a file name
    s.wakePassword = QStringLiteral("0a:0b:0c:0d");
    // The same Settings is used again after the refusal, so this also shows that an earlier file
    // problem does not block a later typed password.
    TakePasswordFile(s);
    EXPECT_EQ(WakeOrder(s, ParseMac(QStringLiteral("02:00:00:00:00:02")), &problem).password, QByteArray("\x0a\x0b\x0c\x0d"));
}

}  // namespace
