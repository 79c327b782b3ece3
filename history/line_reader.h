#pragma once
// Reads an open file line by line in blocks, so that a file of any length costs
// one block and its longest line in memory.
#include <QByteArray>
#include <QString>
#include <QStringConverter>

struct LineReader {
    int fd = -1;
    qsizetype blockSize = 16384;  // smaller in tests, to cut lines at block ends
    QByteArray block;
    qsizetype pos = 0;  // next unread byte of `block`
    qsizetype nextLf =
        -1;  // where the next LF and CR in `block` are (size(): none), -1: not looked yet
    qsizetype nextCr = -1;
    bool lfMaySkip = false;  // the last line ended with CR: an LF right after belongs to it
    bool atEnd = false;
    bool anyLine = false;  // a line has been given
    int error = 0;  // errno of a failed read; reading stops there
    QStringDecoder decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// The reader for `fd` (which stays the caller's to close).
LineReader StartLineReader(int fd);

// Gives 1 with the next line, decoded from UTF-8 (invalid bytes become U+FFFD),
// without its line end (CR LF, a lone LF or a lone CR); 0 at the end of the
// file or after a read error (see `error`). The end of the file ends the last
// line even without a line end; a file that holds only a byte-order mark
// has no line. `line` keeps its buffer from call to call.
int ReadNextLine(LineReader& reader, QString& line);
