#include "history/safe_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "common/tick.h"

namespace {

constexpr qsizetype kWriteBlock = 16384;
constexpr int kLockPollMs = 20;

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

int64_t MonotonicMs() { return MonotonicClockMs(); }

void SleepMs(int ms) {
    timespec pause{0, static_cast<long>(ms) * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Temporaries are "<name>" + kTemporaryInfix + six letters or digits. The
// infix is one no person would type, so that a "<name>.backup" of the user's
// is never taken for a leftover of ours.
constexpr char kTemporaryInfix[] = ".~zf-partial~";

bool IsTemporarySuffix(const char* suffix) {
    if (strlen(suffix) != 6) return false;
    for (const char* c = suffix; *c; ++c) {
        const bool alnum =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (!alnum) return false;
    }
    return true;
}

FileProblem KindProblem(const QString& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return Problem(FileIsFolder, path);
    if (S_ISLNK(info.st_mode)) return Problem(FileIsLink, path);
    return Problem(FileNotRegular, path);
}

}  // namespace

FileProblem MakeFolder(const QString& folder) {
    const QByteArray native = Native(folder);
    struct stat info {};
    if (stat(native.constData(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? FileProblem() : Problem(FileNotAFolder, folder);
    }
    const QString parent = QFileInfo(folder).path();
    if (parent != folder) {
        FileProblem why = MakeFolder(parent);
        if (why.Failed()) return why;
    }
    // Folders of our own are private, as the XDG base directory rules ask.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return Problem(FileCannotCreate, folder, errno);
    }
    return FileProblem();
}

FileProblem OpenRegularFile(const QString& path, int& fd) {
    fd = ::open(Native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return FileProblem();
        if (error == ELOOP) return Problem(FileIsLink, path);
        // A socket or a device without a driver cannot be opened at all.
        if (error == ENXIO || error == ENODEV) return Problem(FileNotRegular, path);
        return Problem(FileCannotRead, path, error);
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fd = -1;
        return KindProblem(path, info);
    }
    // Reading blocks as usual from here on.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return FileProblem();
}

FileProblem TakeLock(const QString& lockPath, int32_t waitMs, int& fd) {
    // Read-only is enough for flock, so a lock file that another user made
    // does not shut this one out.
    fd = ::open(Native(lockPath).constData(),
                O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) return Problem(FileIsLink, lockPath);
        struct stat there {};
        if (lstat(Native(lockPath).constData(), &there) != 0)
            return Problem(FileCannotWriteIn, QFileInfo(lockPath).path(), error);
        return Problem(FileCannotOpen, lockPath, error);
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ReleaseLock(fd);
        fd = -1;
        return KindProblem(lockPath, info);
    }
    // Polled, so that a run whose neighbour hangs waits a bounded time.
    const int64_t start = MonotonicMs();
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return FileProblem();
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ReleaseLock(fd);
            fd = -1;
            return Problem(FileCannotLock, lockPath, error);
        }
        // Whole milliseconds on both ends: only a difference past the wait
        // proves that the full wait has gone by.
        if (MonotonicMs() - start > waitMs) break;
        SleepMs(kLockPollMs);
    }
    ReleaseLock(fd);
    fd = -1;
    FileProblem held = Problem(FileLockHeld, lockPath);
    held.waitMs = waitMs;
    return held;
}

void ReleaseLock(int fd) {
    // Closing drops the lock. The lock file stays: removing it would let two
    // runs lock two different files of the same name.
    if (fd >= 0) ::close(fd);
}

int RemoveStaleTemporaries(const QString& path, int32_t ageS) {
    const QFileInfo info(path);
    const QByteArray prefix = Native(info.fileName()) + kTemporaryInfix;
    DIR* folder = opendir(Native(info.path()).constData());
    if (!folder) return 0;
    const time_t now = time(nullptr);
    int removed = 0;
    while (dirent* entry = readdir(folder)) {
        if (strncmp(entry->d_name, prefix.constData(), static_cast<size_t>(prefix.size())) != 0)
            continue;
        if (!IsTemporarySuffix(entry->d_name + prefix.size())) continue;
        struct stat item {};
        if (fstatat(dirfd(folder), entry->d_name, &item, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A second name means someone linked it on purpose: not a leftover.
        if (!S_ISREG(item.st_mode) || item.st_nlink != 1 || item.st_uid != geteuid() ||
            now - item.st_mtime <= ageS)
            continue;
        if (unlinkat(dirfd(folder), entry->d_name, 0) == 0) ++removed;
    }
    closedir(folder);
    return removed;
}

FileProblem CreateTemporary(const QString& path, QString& tempPath, int& fd) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6] = {};
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            for (unsigned char& r : random)
                r = static_cast<unsigned char>(MonotonicMs() * 7919 + attempt);
        }
        QString name = path + QLatin1String(kTemporaryInfix);
        for (unsigned char r : random) name += QLatin1Char(kLetters[r % 62]);
        // 0666 less the umask, as a file made by an editor would be.
        fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
        if (fd >= 0) {
            tempPath = name;
            return FileProblem();
        }
        if (errno != EEXIST) return Problem(FileCannotWriteIn, QFileInfo(path).path(), errno);
    }
    return Problem(FileNoFreeName, path);
}

FileWriter StartFileWriter(int fd) {
    FileWriter writer;
    writer.fd = fd;
    writer.buffer.reserve(2 * kWriteBlock);
    return writer;
}

void WriteText(FileWriter& w, QStringView text) {
    if (w.error) return;
    const qsizetype at = w.buffer.size();
    w.buffer.resize(at + w.encoder.requiredSpace(text.size()));
    char* end = w.encoder.appendToBuffer(w.buffer.data() + at, text);
    w.buffer.resize(end - w.buffer.constData());
    if (w.buffer.size() >= kWriteBlock) FlushWriter(w);
}

int FlushWriter(FileWriter& w) {
    qsizetype done = 0;
    while (!w.error && done < w.buffer.size()) {
        ssize_t put =
            ::write(w.fd, w.buffer.constData() + done, static_cast<size_t>(w.buffer.size() - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            w.error = put < 0 ? errno : EIO;
            break;
        }
        done += put;
    }
    w.buffer.resize(0);
    return w.error ? 0 : 1;
}
