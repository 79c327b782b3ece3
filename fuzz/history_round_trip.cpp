#include "fuzz/history_round_trip.h"

#include <QFile>
#include <QVector>
#include <algorithm>

#include "history/history_file.h"
#include "history/history_line.h"
#include "history/wake_class.h"

namespace {

// Stats and a name that no file line gives, to see whether loading touched them.
WakeStats Sentinel() {
    WakeStats s;
    s.wakeCount = 7;
    s.warmAverageMs = -11;
    s.overallAverageMs = -12;
    s.coldAverageMs = -13;
    return s;
}

bool SameStats(const WakeStats& a, const WakeStats& b) {
    return a.wakeCount == b.wakeCount && a.warmAverageMs == b.warmAverageMs &&
           a.overallAverageMs == b.overallAverageMs && a.coldAverageMs == b.coldAverageMs;
}

// The lines of the whole text, cut by the reading rule.
QVector<HistoryRecord> RecordsIn(const QByteArray& bytes) {
    // NextLine returns views into this string, so it has to outlive the loop. A blank line counts
    // as a record with an empty address.
    const QString text = QString::fromUtf8(bytes);
    QVector<HistoryRecord> records;
    qsizetype pos = 0;
    while (pos < text.size()) records.append(ParseHistoryLine(NextLine(text, pos)));
    return records;
}

// Half of the inputs take the first line's address as the server's, so the
// matching line is exercised as well as the kept ones.
QString ServerFor(const QByteArray& input) {
    if (input.size() % 2 == 1) return QStringLiteral("192.168.0.6");
    const QVector<HistoryRecord> records = RecordsIn(input);
    return records.isEmpty() ? QString() : records.first().serverAddress;
}

bool AddressBefore(const HistoryRecord& a, const HistoryRecord& b) {
    const QString& x = a.serverAddress;
    const QString& y = b.serverAddress;
    return std::lexicographical_compare(x.utf16(), x.utf16() + x.size(), y.utf16(),
                                        y.utf16() + y.size());
}

// A kept line reads back as its record written by us would.
HistoryRecord Rewritten(const HistoryRecord& r) {
    // The two characters are the CR LF that FormatHistoryLine appends; the parser takes a line
    // without its end, as NextLine cuts it.
    return ParseHistoryLine(QStringView(FormatHistoryLine(r)).chopped(2));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that does not open gives bytes that are not valid UTF-8, so CheckShape rejects them
    // instead of taking them for an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("\xff unreadable");
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QString CheckShape(const QByteArray& bytes, qsizetype lines) {
    if (QString::fromUtf8(bytes).toUtf8() != bytes) return "written file is not valid UTF-8";
    if (bytes.startsWith("\xEF\xBB\xBF")) return "written file starts with a byte-order mark";
    // Equal counts of CR, LF and the pair mean that neither stands alone. RecordsIn accepts a lone
    // one, so comparing records would not show it.
    if (bytes.count('\n') != lines || bytes.count('\r') != lines || bytes.count("\r\n") != lines) {
        return "line ends are not one CR LF per record";
    }
    return QString();
}

// A failed save's facts, for the finding's message.
QString Told(const FileProblem& problem) {
    return QStringLiteral("fault %1, errno %2, %3").arg(problem.fault).arg(problem.error).arg(problem.path);
}

}  // namespace

QString CheckHistoryRoundTrip(const QByteArray& input, const QString& folder) {
    const QString path = folder + QStringLiteral("/zorbelfink.his");
    if (!WriteAll(path, input)) return "cannot write the input file";
    const QString server = ServerFor(input);
    const QVector<HistoryRecord> old = RecordsIn(input);

    // The streamed reading finds what the whole text gives.
    WakeStats expectedStats = Sentinel();
    QString expectedName = QStringLiteral("sentinel");
    QVector<HistoryRecord> expected;
    bool serverFound = false;
    for (const HistoryRecord& r : old) {
        if (r.serverAddress != server) {
            expected.append(Rewritten(r));
            continue;
        }
        serverFound = true;
        expectedName = r.serverName;
        expectedStats.wakeCount = r.wakeCount;
        expectedStats.warmAverageMs = r.warmAverageMs;
        expectedStats.overallAverageMs = r.overallAverageMs;
        expectedStats.coldAverageMs = r.coldAverageMs;
    }
    WakeStats stats = Sentinel();
    QString name = QStringLiteral("sentinel");
    HistoryStore store;
    LoadHistory(path, server, stats, name, store);
    if (!SameStats(stats, expectedStats) || name != expectedName)
        return "loading found other values";
    if (stats.wakeCount < 0 && stats.wakeCount != Sentinel().wakeCount)
        return "negative count for the server";
    if (store.recordCount != 0) return "loading filled the store";

    // The save reads the server's line again, under the lock, and counts a
    // wake-up into it: the line it finds must be the one the whole text gives.
    WakeUp wake;
    wake.dateStamp = QStringLiteral("02/03/2024 07:05:03");
    wake.serverName = input.size() % 3 == 0 ? QString() : QStringLiteral("mine");
    wake.serverAddress = server;
    wake.macAddress = QStringLiteral("02:00:00:00:00:01");
    wake.wakeTimeMs = static_cast<int32_t>(input.size() * 7919 % 250000);
    const HistoryRecord mine = CountWakeUp(serverFound ? expectedStats : WakeStats(),
                                           serverFound ? expectedName : QString(), wake)
                                   .record;
    CountedWake counted;
    FileProblem problem;
    if (SaveWakeUp(path, store, wake, counted, &problem) != 1) return "save failed: " + Told(problem);
    if (!(counted.record == mine)) return "the wake-up was counted into another line";
    const QByteArray written = ReadAll(path);
    expected.append(Rewritten(mine));
    QString why = CheckShape(written, expected.size());
    if (!why.isEmpty()) return why;
    std::stable_sort(expected.begin(), expected.end(), AddressBefore);
    const QVector<HistoryRecord> now = RecordsIn(written);
    if (now.size() != expected.size()) return "a line was lost or added";
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (!(now[i] == expected[i])) return "line " + QString::number(i + 1) + " reads otherwise";
    }

    // Saving the same record again: only comments that still end in "*" lose
    // another two characters, by the marker rule.
    bool starLeft = false;
    const QString text = QString::fromUtf8(written);
    for (qsizetype pos = 0; pos < text.size();) {
        const QStringView line = NextLine(text, pos);
        starLeft = starLeft || (AddressOf(line) != server && CarriesMarker(line));
    }
    AddHistoryRecord(store, mine);
    if (SaveHistory(path, store, &problem) != 1) return "second save failed: " + Told(problem);
    if (!starLeft && ReadAll(path) != written) return "second save wrote other bytes";
    return QString();
}
