/*
 * Turns a `password` setting that starts with '@' into the text of the file it names.
 * TakePasswordFile clears the earlier results and strips the '@'; ReadPasswordFile then opens,
 * checks and reads the file through one descriptor. An empty reason means that the read succeeded,
 * even when the file was empty.
 */
#include "startup/password_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace {

// A password of six pairs and a CR LF is 19 bytes; a longer file is no password file.
constexpr ssize_t kMostBytes = 64;

struct Words {
    Q_DECLARE_TR_FUNCTIONS(PasswordFile)
};

QString Quoted(const QString& path) { return u'\'' + path + u'\''; }

}  // namespace

QString ReadPasswordFile(const QString& path, QString* text) {
    text->clear();
    if (path.isEmpty()) return Words::tr("password '@' names no file");
    // Non-blocking, so that a FIFO of that name cannot hold the start.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return Words::tr("password file %1 cannot be read (%2)")
            .arg(Quoted(path), QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat info {};
    QString why;
    // The spare byte shows an overlong file: a read that gives 65 bytes is above the limit of 64.
    char bytes[kMostBytes + 1];
    ssize_t got = -1;
    // The checks use the open descriptor, not the path, so they concern the very file that is
    // read, even if the path is renamed meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = Words::tr("password file %1 is not a regular file").arg(Quoted(path));
    } else if ((info.st_mode & 077) != 0) {
        // Mode 0644 has bits within 077 and is shown as "0644"; 0600 has none and passes.
        why = Words::tr("password file %1 may be read by other users (mode %2): it must be 0600 or stricter")
                  .arg(Quoted(path), QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0'));
    } else {
        do {
            got = ::read(fd, bytes, sizeof bytes);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            why = Words::tr("password file %1 cannot be read (%2)")
                      .arg(Quoted(path), QString::fromLocal8Bit(std::strerror(errno)));
        else if (got > kMostBytes)
            why = Words::tr("password file %1 holds more than a password").arg(Quoted(path));
    }
    ::close(fd);
    if (!why.isEmpty()) return why;
    QByteArray content(bytes, static_cast<qsizetype>(got));
    // One LF goes first, then one CR, so a CR LF is removed whole, while of two LFs the first
    // stays.
    if (content.endsWith('\n')) content.chop(1);
    if (content.endsWith('\r')) content.chop(1);
    *text = QString::fromUtf8(content);
    std::memset(bytes, 0, sizeof bytes);
    return QString();
}

void TakePasswordFile(Settings& s) {
    s.wakePasswordRead.clear();
    s.wakePasswordProblem.clear();
    // A password given directly leaves both results empty.
    if (!s.wakePassword.startsWith(u'@')) return;
    s.wakePasswordProblem = ReadPasswordFile(s.wakePassword.mid(1), &s.wakePasswordRead);
}
