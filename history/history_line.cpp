#include "history/history_line.h"

#include "common/number_text.h"

QStringView NextLine(QStringView text, qsizetype& pos) {
    const qsizetype start = pos;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    pos = end;
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;
    return text.mid(start, end - start);
}

QStringView PieceOf(QStringView line, QStringView separator, int k) {
    qsizetype start = 0;
    for (int piece = 1; piece < k; ++piece) {
        qsizetype at = line.indexOf(separator, start);
        if (at < 0) return QStringView();
        start = at + separator.size();
    }
    qsizetype end = line.indexOf(separator, start);
    if (end < 0) end = line.size();
    return line.mid(start, end - start);
}

namespace {

// The date stamp is the first text of the file, where an editor may have put a
// byte-order mark: marks there are dropped with the spaces, so a rewritten file
// never starts with one and reads back the same.
QString TrimDateStamp(QStringView field) {
    qsizetype start = 0;
    while (start < field.size() && (field[start] == u' ' || field[start] == QChar(0xFEFF))) {
        ++start;
    }
    return TrimSpaces(field.mid(start));
}

// The latest run's line ends with " *": when the comment's last character is
// "*", two code units go, once; a hand-made "100 warm * *" keeps one star and
// "7 cold  *" its inner space. The two code units may split a surrogate pair:
// its first half goes as well, since half a character cannot be written as
// UTF-8.
QString CommentOf(QStringView piece) {
    QString comment = TrimSpaces(piece);
    if (comment.endsWith(u'*')) {
        comment = StripEnds(comment, 0, 2);
        if (!comment.isEmpty() && comment.back().isHighSurrogate()) comment.chop(1);
    }
    return comment;
}

// A negative count would make the update weights zero or negative.
int32_t CountOf(QStringView field) {
    int32_t count = ConvertNumber(field.toString());
    return count < 0 ? 0 : count;
}

}  // namespace

QStringView AddressOf(QStringView line) { return TrimSpacesView(PieceOf(line, u",", 3)); }

int CarriesMarker(QStringView line) {
    // Most lines hold no star at all; only those need the cut at " , ".
    if (!line.contains(u'*')) return 0;
    return TrimSpacesView(PieceOf(line, u" , ", 9)).endsWith(u'*') ? 1 : 0;
}

HistoryRecord ParseHistoryLine(QStringView line) {
    const QStringView comma = u",";
    HistoryRecord record;
    record.dateStamp = TrimDateStamp(PieceOf(line, comma, 1));
    record.serverName = TrimSpaces(PieceOf(line, comma, 2));
    record.serverAddress = TrimSpaces(PieceOf(line, comma, 3));
    record.macAddress = TrimSpaces(PieceOf(line, comma, 4));
    record.wakeCount = CountOf(PieceOf(line, comma, 5));
    record.warmAverageMs = ConvertNumber(PieceOf(line, comma, 6).toString());
    record.overallAverageMs = ConvertNumber(PieceOf(line, comma, 7).toString());
    record.coldAverageMs = ConvertNumber(PieceOf(line, comma, 8).toString());
    record.comment = CommentOf(PieceOf(line, u" , ", 9));
    return record;
}

namespace {

// Names come from reverse lookups and addresses from the command line: a line
// end or a comma inside one would split the record or shift its columns, so
// they are written as spaces.
QString CleanField(const QString& text, bool commaToo) {
    QString clean = text;
    for (QChar& c : clean) {
        if (c == u'\r' || c == u'\n' || (commaToo && c == u',')) c = u' ';
    }
    return clean;
}

}  // namespace

QString FormatHistoryLine(const HistoryRecord& record) {
    const QString sep = QStringLiteral(" , ");
    return CleanField(record.dateStamp, true) + sep + CleanField(record.serverName, true) + sep +
           CleanField(record.serverAddress, true) + sep + CleanField(record.macAddress, true) +
           sep + QString::number(record.wakeCount) + sep + QString::number(record.warmAverageMs) +
           sep + QString::number(record.overallAverageMs) + sep +
           QString::number(record.coldAverageMs) + sep + CleanField(record.comment, false) +
           QStringLiteral("\r\n");
}
