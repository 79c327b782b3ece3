#include "history/history_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "common/install_location.h"
#include "common/program_path.h"
#include "common/xdg_folders.h"
#include "history/history_line.h"

namespace {

enum ReadOutcome { ReadMissing, ReadDone, ReadRefused };

int ReadAll(int fd, QByteArray& bytes) {
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return 0;
        if (got == 0) return 1;
        // The file may have grown since it was measured.
        if (bytes.size() + got > kHistoryMaxBytes) return 0;
        bytes.append(buffer, static_cast<qsizetype>(got));
    }
}

// O_NONBLOCK so that a FIFO of that name cannot stall the start of the run.
ReadOutcome ReadHistoryBytes(const QString& path, QByteArray& bytes) {
    if (path.isEmpty()) return ReadMissing;
    int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? ReadMissing : ReadRefused;
    ReadOutcome outcome = ReadRefused;
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            outcome = ReadMissing;
        } else if (S_ISREG(info.st_mode) && info.st_size <= kHistoryMaxBytes) {
            outcome = ReadAll(fd, bytes) ? ReadDone : ReadRefused;
        }
    }
    ::close(fd);
    return outcome;
}

// Folders of our own are private, as the XDG base directory rules ask.
bool MakeFolder(const QString& folder) {
    QFileInfo info(folder);
    if (info.isDir()) return true;
    if (info.exists()) return false;
    const QString parent = info.path();
    if (parent != folder && !MakeFolder(parent)) return false;
    return QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Code unit order, not locale order: 192.168.0.10 sorts before 192.168.0.6.
bool AddressBefore(const HistoryRecord& a, const HistoryRecord& b) {
    QStringView x(a.serverAddress);
    QStringView y(b.serverAddress);
    return std::lexicographical_compare(x.utf16(), x.utf16() + x.size(), y.utf16(),
                                        y.utf16() + y.size());
}

int32_t UsedSlots(const HistoryStore& store) {
    const qsizetype available = store.records.size() - 1;
    if (store.recordCount < 0 || available < 0) return 0;
    return static_cast<int32_t>(std::min<qsizetype>(store.recordCount, available));
}

QString StateFolder() { return XdgStateHome() + QStringLiteral("/zorbelfink/"); }

}  // namespace

QString HistoryFilePathFor(const QString& programPath, bool installedCopy) {
    const QString folder = FolderOf(programPath);
    // An installed copy is shared by every user (and root may write its
    // folder), so only a portable copy keeps its history beside itself.
    if (!installedCopy && !folder.isEmpty() &&
        ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0) {
        return folder + QLatin1String(kHistoryFileName);
    }
    return StateFolder() + QLatin1String(kHistoryFileName);
}

QString HistoryFilePath(const QString& programPath) {
    return HistoryFilePathFor(programPath, IsInstalledCopy(programPath));
}

int FileExists(const QString& path) {
    if (path.isEmpty()) return 0;
    QFileInfo info(path);
    return info.exists() && !info.isDir() ? 1 : 0;
}

void LoadHistory(const QString& path, const QString& serverAddress, WakeStats& stats,
                 QString& serverName, HistoryStore& store) {
    store = HistoryStore();
    QByteArray bytes;
    ReadOutcome outcome = ReadHistoryBytes(path, bytes);
    if (outcome == ReadRefused) store.keepOldFile = 1;
    if (outcome != ReadDone) return;

    // Invalid UTF-8 turns into U+FFFD; nothing in the file can stop the reading.
    const QString text = QString::fromUtf8(bytes);
    HistoryStore loaded;
    WakeStats found = stats;
    QString foundName = serverName;
    qsizetype pos = 0;
    int32_t lines = 0;
    while (pos < text.size()) {
        if (++lines > kHistoryMaxLines) {
            store.keepOldFile = 1;
            return;
        }
        HistoryRecord record = ParseHistoryLine(NextLine(text, pos));
        if (record.serverAddress == serverAddress) {
            foundName = record.serverName;
            found.wakeCount = record.wakeCount;
            found.warmAverageMs = record.warmAverageMs;
            found.overallAverageMs = record.overallAverageMs;
            found.coldAverageMs = record.coldAverageMs;
        } else {
            AddHistoryRecord(loaded, record);
        }
    }
    store = loaded;
    stats = found;
    serverName = foundName;
}

int SaveHistory(const QString& path, HistoryStore& store) {
    if (store.keepOldFile || path.isEmpty()) return 0;
    const int32_t count = UsedSlots(store);
    std::stable_sort(store.records.begin() + 1, store.records.begin() + 1 + count, AddressBefore);
    QByteArray bytes;
    for (int32_t i = 1; i <= count; ++i) bytes += FormatHistoryLine(store.records[i]).toUtf8();

    if (!MakeFolder(QDir::cleanPath(QFileInfo(path).path()))) return 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();  // the temporary file goes, the old file stays
        return 0;
    }
    return file.commit() ? 1 : 0;
}

void AddHistoryRecord(HistoryStore& store, const HistoryRecord& record) {
    const int32_t slot = UsedSlots(store) + 1;
    if (store.records.size() <= slot) store.records.resize(slot + 1);
    store.records[slot] = record;
    store.recordCount = slot;
}

QString FormatDateStamp(const struct tm& date, const QString& separator) {
    QString stamp = QString::asprintf("%02d-%02d-%04d %02d:%02d:%02d", date.tm_mday,
                                      date.tm_mon + 1, date.tm_year + 1900, date.tm_hour,
                                      date.tm_min, date.tm_sec);
    return stamp.replace(QLatin1Char('-'), separator);
}

QString NowDateStamp() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return FormatDateStamp(local, QStringLiteral("/"));
}

QString StripEnds(const QString& text, int32_t fromStart, int32_t fromEnd) {
    const qsizetype start = std::max<int32_t>(fromStart, 0);
    const qsizetype end = std::max<int32_t>(fromEnd, 0);
    if (start + end >= text.size()) return QString();
    return text.mid(start, text.size() - start - end);
}
