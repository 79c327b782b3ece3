#include "history/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "common/install_location.h"
#include "common/program_path.h"
#include "common/xdg_folders.h"
#include "history/history_line.h"
#include "history/line_reader.h"
#include "history/safe_file.h"
#include "history/wake_class.h"

namespace {

// Code unit order, not locale order: 192.168.0.10 sorts before 192.168.0.6.
bool TextBefore(QStringView x, QStringView y) {
    return std::lexicographical_compare(x.utf16(), x.utf16() + x.size(), y.utf16(),
                                        y.utf16() + y.size());
}

bool AddressBefore(const HistoryRecord& a, const HistoryRecord& b) {
    return TextBefore(a.serverAddress, b.serverAddress);
}

int32_t UsedSlots(const HistoryStore& store) {
    const qsizetype available = store.records.size() - 1;
    if (store.recordCount < 0 || available < 0) return 0;
    return static_cast<int32_t>(std::min<qsizetype>(store.recordCount, available));
}

// The statistics and name of the last line of `address` from the reader's
// place on; `stats` and `name` stay as they are when there is none. Gives the
// errno of a failed read (0: read to the end).
int ReadServerLine(int fd, const QString& address, WakeStats& stats, QString& name) {
    LineReader in = StartLineReader(fd);
    QString line;
    while (ReadNextLine(in, line)) {
        // Only the server's own lines are parsed; the rest just pass by.
        if (AddressOf(line) != address) continue;
        const HistoryRecord record = ParseHistoryLine(line);
        name = record.serverName;
        stats.wakeCount = record.wakeCount;
        stats.warmAverageMs = record.warmAverageMs;
        stats.overallAverageMs = record.overallAverageMs;
        stats.coldAverageMs = record.coldAverageMs;
    }
    return in.error;
}

// A line on its way to the new file, with its sort key (a view into `text`).
struct OutLine {
    QString text;  // with its CR LF
    QStringView key;
};

// The store's records as lines, sorted. The key is read back from the written
// text, so the file is sorted as the next reading sees it.
std::vector<OutLine> AddedLines(const HistoryStore& store) {
    std::vector<OutLine> added;
    for (int32_t i = 1; i <= UsedSlots(store); ++i) {
        added.push_back({FormatHistoryLine(store.records[i]), {}});
        added.back().key = AddressOf(added.back().text);
    }
    std::stable_sort(added.begin(), added.end(),
                     [](const OutLine& a, const OutLine& b) { return TextBefore(a.key, b.key); });
    return added;
}

// The line of a server in the store is replaced by the store's record.
bool IsReplaced(QStringView key, const HistoryStore& store) {
    for (int32_t i = 1; i <= UsedSlots(store); ++i) {
        if (key == store.records[i].serverAddress) return true;
    }
    return false;
}

// Another server's line as it goes out: as it was, unless it carries the
// latest-run marker, which only the new record may keep.
void WriteKept(FileWriter& out, const QString& line) {
    if (CarriesMarker(line)) {
        WriteText(out, FormatHistoryLine(ParseHistoryLine(line)));
    } else {
        WriteText(out, line);
        WriteText(out, u"\r\n");
    }
}

enum MergeOutcome { MergeDone, MergeUnsorted, MergeReadFailed };

// One pass over a sorted file: each added line goes in before the first kept
// line that sorts after it. Stops at the first line out of order.
MergeOutcome MergeInOrder(LineReader* in, const HistoryStore& store,
                          const std::vector<OutLine>& added, FileWriter& out) {
    size_t next = 0;
    QString line;
    QString previous;
    QStringView previousKey;
    bool first = true;
    while (in && ReadNextLine(*in, line)) {
        const QStringView key = AddressOf(line);
        if (IsReplaced(key, store)) continue;
        if (!first && TextBefore(key, previousKey)) return MergeUnsorted;
        while (next < added.size() && TextBefore(added[next].key, key))
            WriteText(out, added[next++].text);
        WriteKept(out, line);
        // The key stays valid: it points into the text that `previous` now holds.
        std::swap(line, previous);
        previousKey = key;
        first = false;
    }
    if (in && in->error) return MergeReadFailed;
    while (next < added.size()) WriteText(out, added[next++].text);
    return MergeDone;
}

// A hand-made file out of order: all lines are held, sorted and written.
MergeOutcome MergeBySorting(LineReader& in, const HistoryStore& store,
                            const std::vector<OutLine>& added, FileWriter& out) {
    struct Kept {
        QString text;
        QStringView key;
        bool isAdded;
    };
    std::vector<Kept> lines;
    QString line;
    while (ReadNextLine(in, line)) {
        const QStringView key = AddressOf(line);
        if (IsReplaced(key, store)) continue;
        lines.push_back({line, {}, false});
        lines.back().key = AddressOf(lines.back().text);
    }
    if (in.error) return MergeReadFailed;
    for (const OutLine& a : added) lines.push_back({a.text, a.key, true});
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Kept& a, const Kept& b) { return TextBefore(a.key, b.key); });
    for (const Kept& k : lines) {
        if (k.isAdded) {
            WriteText(out, k.text);
        } else {
            WriteKept(out, k.text);
        }
    }
    return MergeDone;
}

// Writes the merged file into `out` from `sourceFd` (-1: no old file).
FileProblem WriteMerged(int sourceFd, const HistoryStore& store, FileWriter& out, const QString& path) {
    const std::vector<OutLine> added = AddedLines(store);
    LineReader in = StartLineReader(sourceFd);
    MergeOutcome outcome = MergeInOrder(sourceFd >= 0 ? &in : nullptr, store, added, out);
    if (outcome == MergeUnsorted) {
        // Start again from the top, in both files.
        out.buffer.resize(0);
        if (lseek(sourceFd, 0, SEEK_SET) != 0 || lseek(out.fd, 0, SEEK_SET) != 0 ||
            ftruncate(out.fd, 0) != 0) {
            return Problem(FileCannotRewind, path, errno);
        }
        in = StartLineReader(sourceFd);
        outcome = MergeBySorting(in, store, added, out);
    }
    if (outcome == MergeReadFailed) return Problem(FileCannotRead, path, in.error);
    return FileProblem();
}

FileProblem WriteFailed(const QString& path, int error) { return Problem(FileCannotWrite, path, error); }

// The merged content into the temporary file, on the disk before the rename
// makes it the history, with the old file's permissions.
FileProblem FillTemporary(int sourceFd, const HistoryStore& store, int tempFd, const QString& tempPath,
                      const QString& path) {
    FileWriter out = StartFileWriter(tempFd);
    FileProblem why = WriteMerged(store.keepOtherLines ? sourceFd : -1, store, out, path);
    if (why.Failed()) return why;
    if (!FlushWriter(out)) return WriteFailed(tempPath, out.error);
    if (fdatasync(tempFd) != 0) return WriteFailed(tempPath, errno);
    struct stat old {};
    if (sourceFd >= 0 && fstat(sourceFd, &old) == 0) fchmod(tempFd, old.st_mode & 07777);
    return FileProblem();
}

// Under the lock, before anything is written: the wake-up counted into its
// server's line as the file holds it now, added to the records to put in.
FileProblem CountIn(int sourceFd, const WakeUp& wake, const QString& path, HistoryStore& store,
                CountedWake& counted) {
    WakeStats line;
    QString name;
    if (store.keepOtherLines && sourceFd >= 0) {
        const int error = ReadServerLine(sourceFd, wake.serverAddress, line, name);
        if (error) return Problem(FileCannotRead, path, error);
        if (lseek(sourceFd, 0, SEEK_SET) != 0) return Problem(FileCannotRewind, path, errno);
    }
    counted = CountWakeUp(line, name, wake);
    AddHistoryRecord(store, counted.record);
    return FileProblem();
}

// Under the lock: the new content into a temporary file, then the rename.
FileProblem ReplaceFile(const QString& path, const HistoryStore& given, const WakeUp* wake,
                    CountedWake* counted) {
    int sourceFd = -1;
    FileProblem why = OpenRegularFile(path, sourceFd);
    if (why.Failed()) return why;
    // A copy, so that the store the caller keeps never holds a line that did
    // not reach the file.
    HistoryStore store = given;
    if (wake) why = CountIn(sourceFd, *wake, path, store, *counted);
    if (why.Failed()) {
        if (sourceFd >= 0) ::close(sourceFd);
        return why;
    }
    QString tempPath;
    int tempFd = -1;
    why = CreateTemporary(path, tempPath, tempFd);
    if (!why.Failed()) {
        why = FillTemporary(sourceFd, store, tempFd, tempPath, path);
        if (::close(tempFd) != 0 && !why.Failed()) why = WriteFailed(tempPath, errno);
        // A rename replaces the name itself, never what a link of that name points to.
        const QByteArray from = QFile::encodeName(tempPath);
        if (!why.Failed() && rename(from.constData(), QFile::encodeName(path).constData()) != 0)
            why = Problem(FileCannotReplace, path, errno);
        if (why.Failed()) unlink(from.constData());
    }
    if (sourceFd >= 0) ::close(sourceFd);
    return why;
}

FileProblem SaveHistoryFile(const QString& path, HistoryStore& store, const WakeUp* wake,
                        CountedWake* counted) {
    if (path.isEmpty()) return Problem(FileNoPlace, path);
    const int32_t count = UsedSlots(store);
    std::stable_sort(store.records.begin() + 1, store.records.begin() + 1 + count, AddressBefore);
    FileProblem why = MakeFolder(QDir::cleanPath(QFileInfo(path).path()));
    if (why.Failed()) return why;
    int lockFd = -1;
    why = TakeLock(path + QStringLiteral(".lock"), store.lockWaitMs, lockFd);
    if (why.Failed()) return why;
    RemoveStaleTemporaries(path, kStaleTemporaryS);
    why = ReplaceFile(path, store, wake, counted);
    ReleaseLock(lockFd);
    return why;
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
    int fd = -1;
    OpenRegularFile(path, fd);
    if (fd < 0) return;
    WakeStats found = stats;
    QString foundName = serverName;
    const int error = ReadServerLine(fd, serverAddress, found, foundName);
    ::close(fd);
    if (error) return;
    stats = found;
    serverName = foundName;
}

int SaveHistory(const QString& path, HistoryStore& store, FileProblem* problem) {
    const FileProblem why = SaveHistoryFile(path, store, nullptr, nullptr);
    if (problem) *problem = why;
    return why.Failed() ? 0 : 1;
}

int SaveWakeUp(const QString& path, HistoryStore& store, const WakeUp& wake, CountedWake& counted,
               FileProblem* problem) {
    counted = CountedWake();
    const FileProblem why = SaveHistoryFile(path, store, &wake, &counted);
    if (problem) *problem = why;
    return why.Failed() ? 0 : 1;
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
