#include "history/line_reader.h"

#include <errno.h>
#include <unistd.h>

namespace {

// Refills the block; false at the end of the file or on an error.
bool FillBlock(LineReader& r) {
    r.block.resize(r.blockSize);
    for (;;) {
        ssize_t got = ::read(r.fd, r.block.data(), static_cast<size_t>(r.blockSize));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) r.error = errno;
        r.block.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
        r.pos = 0;
        if (got <= 0) r.atEnd = true;
        return got > 0;
    }
}

// The decoder drops one byte-order mark at the start of what it decodes, so
// every line would lose its first; any more go too, so that a line written
// back reads the same next time. The date field ignores them anyway.
void DropByteOrderMarks(QString& line) {
    qsizetype marks = 0;
    while (marks < line.size() && line[marks] == QChar(0xFEFF)) ++marks;
    if (marks > 0) line.remove(0, marks);
}

}  // namespace

LineReader StartLineReader(int fd) {
    LineReader reader;
    reader.fd = fd;
    return reader;
}

int ReadNextLine(LineReader& r, QString& line) {
    // Line ends are ASCII bytes, never part of a longer UTF-8 sequence, so the
    // bytes are cut first and each line decoded on its own.
    QByteArray pending;
    bool any = false;
    for (;;) {
        if (r.pos >= r.block.size() && (r.atEnd || !FillBlock(r))) {
            if (!any || r.error) return 0;
            line = QString::fromUtf8(pending);
            DropByteOrderMarks(line);
            return 1;
        }
        if (r.lfMaySkip) {
            r.lfMaySkip = false;
            if (r.block[r.pos] == '\n') ++r.pos;
            continue;
        }
        const char* begin = r.block.constData() + r.pos;
        const char* end = r.block.constData() + r.block.size();
        const char* at = begin;
        while (at < end && *at != '\n' && *at != '\r') ++at;
        any = true;
        if (at == end) {
            pending.append(begin, at - begin);
            r.pos = r.block.size();
            continue;
        }
        r.lfMaySkip = *at == '\r';
        r.pos += (at - begin) + 1;
        if (pending.isEmpty()) {
            line = QString::fromUtf8(begin, at - begin);
        } else {
            pending.append(begin, at - begin);
            line = QString::fromUtf8(pending);
        }
        DropByteOrderMarks(line);
        return 1;
    }
}
