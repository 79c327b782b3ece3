#include "fuzz/history_round_trip.h"

#include <QFile>

#include "history/history_file.h"
#include "history/history_line.h"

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

// Half of the inputs take the first line's address as the server's, so the
// matching line is exercised as well as the kept ones.
QString ServerFor(const QByteArray& input) {
    if (input.size() % 2 == 1) return QStringLiteral("192.168.0.6");
    const QString text = QString::fromUtf8(input);
    qsizetype pos = 0;
    return ParseHistoryLine(NextLine(text, pos)).serverAddress;
}

QString CheckRecord(const HistoryRecord& r, const QString& server) {
    const QString texts[] = {r.dateStamp, r.serverName, r.serverAddress, r.macAddress};
    for (const QString& t : texts) {
        if (t.contains(u',') || t.contains(u'\r') || t.contains(u'\n')) return "field holds a separator";
        if (t != TrimSpaces(t)) return "field not trimmed";
    }
    if (r.comment != TrimSpaces(r.comment) || r.comment.endsWith(u'*')) return "comment not normalised";
    if (r.comment.contains(u'\r') || r.comment.contains(u'\n')) return "comment holds a line end";
    if (r.wakeCount < 0) return "negative count kept";
    if (r.serverAddress == server) return "the server's own line was kept";
    return QString();
}

QString CheckWritten(const QByteArray& bytes, const HistoryStore& store) {
    if (QString::fromUtf8(bytes).toUtf8() != bytes) return "written file is not valid UTF-8";
    if (bytes.startsWith("\xEF\xBB\xBF")) return "written file starts with a byte-order mark";
    if (bytes.count('\n') != store.recordCount || bytes.count('\r') != store.recordCount ||
        bytes.count("\r\n") != store.recordCount) {
        return "line ends are not one CR LF per record";
    }
    for (int i = 2; i <= store.recordCount; ++i) {
        const QString& a = store.records[i - 1].serverAddress;
        const QString& b = store.records[i].serverAddress;
        if (std::lexicographical_compare(b.utf16(), b.utf16() + b.size(), a.utf16(),
                                         a.utf16() + a.size())) {
            return "records not sorted";
        }
    }
    return QString();
}

}  // namespace

QString CheckHistoryRoundTrip(const QByteArray& input, const QString& folder) {
    const QString inPath = folder + QStringLiteral("/input.his");
    const QString outPath = folder + QStringLiteral("/zorbelfink.his");
    QFile in(inPath);
    if (!in.open(QIODevice::WriteOnly | QIODevice::Truncate) || in.write(input) != input.size()) {
        return "cannot write the input file";
    }
    in.close();
    const QString server = ServerFor(input);

    WakeStats statsA = Sentinel();
    QString nameA = QStringLiteral("sentinel");
    HistoryStore a;
    LoadHistory(inPath, server, statsA, nameA, a);
    if (a.keepOldFile) {
        const bool tooBig = input.size() > kHistoryMaxBytes ||
                            input.count('\n') + input.count('\r') >= kHistoryMaxLines;
        return tooBig ? QString() : QStringLiteral("readable file refused");
    }
    if (a.recordCount < 0 || a.records.size() < a.recordCount + 1) return "store shape broken";
    if (!(a.records[0] == HistoryRecord())) return "slot 0 used";
    for (int i = 1; i <= a.recordCount; ++i) {
        QString why = CheckRecord(a.records[i], server);
        if (!why.isEmpty()) return why + " (record " + QString::number(i) + ")";
    }
    if (statsA.wakeCount < 0) return "negative count for the server";

    if (SaveHistory(outPath, a) != 1) return "save failed";
    QFile out(outPath);
    if (!out.open(QIODevice::ReadOnly)) return "cannot read the saved file";
    const QByteArray written = out.readAll();
    out.close();
    QString why = CheckWritten(written, a);
    if (!why.isEmpty()) return why;

    WakeStats statsB = Sentinel();
    QString nameB = QStringLiteral("sentinel");
    HistoryStore b;
    LoadHistory(outPath, server, statsB, nameB, b);
    if (!SameStats(statsB, Sentinel()) || nameB != QStringLiteral("sentinel")) {
        return "the saved file holds a line of the server itself";
    }
    if (b.recordCount != a.recordCount) return "record count changed on reading back";
    for (int i = 1; i <= a.recordCount; ++i) {
        if (!(a.records[i] == b.records[i])) return "record " + QString::number(i) + " changed";
    }
    if (SaveHistory(outPath, b) != 1) return "second save failed";
    if (!out.open(QIODevice::ReadOnly)) return "cannot read the saved file again";
    if (out.readAll() != written) return "second save wrote other bytes";
    return QString();
}
