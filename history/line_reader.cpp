#include "history/line_reader.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Refills the block; false at the end of the file or on an error.
bool FillBlock(LineReader& r) {
    r.block.resize(r.blockSize);
    r.pos = 0;
    r.nextLf = -1;
    r.nextCr = -1;
    for (;;) {
        ssize_t got = ::read(r.fd, r.block.data(), static_cast<size_t>(r.blockSize));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) r.error = errno;
        r.block.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
        if (got <= 0) r.atEnd = true;
        return got > 0;
    }
}

// The next `c` at or after the reading position, remembered in `cached` so
// that each byte of a block is searched once per kind of line end.
qsizetype Next(const LineReader& r, char c, qsizetype& cached) {
    if (cached < r.pos) {
        const char* from = r.block.constData() + r.pos;
        const void* at = memchr(from, c, static_cast<size_t>(r.block.size() - r.pos));
        cached = at ? static_cast<const char*>(at) - r.block.constData() : r.block.size();
    }
    return cached;
}

// Line ends are ASCII bytes, never part of a longer UTF-8 sequence, so the
// bytes are cut first and each line decoded on its own. The decoder drops one
// byte-order mark at the start; any more go too, so that a line written back
// reads the same next time. The date field ignores them anyway.
void Decode(LineReader& r, const char* bytes, qsizetype size, QString& line) {
    line.resize(r.decoder.requiredSpace(size));
    QChar* end = r.decoder.appendToBuffer(line.data(), QByteArrayView(bytes, size));
    line.resize(end - line.constData());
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
    QByteArray pending;
    bool any = false;
    for (;;) {
        if (r.pos >= r.block.size() && (r.atEnd || !FillBlock(r))) {
            if (!any || r.error) return 0;
            // A file of nothing but the byte-order mark an editor put at its
            // start has no line: written back it would become an empty one for good.
            if (!r.anyLine && pending == QByteArrayView("\xEF\xBB\xBF")) return 0;
            Decode(r, pending.constData(), pending.size(), line);
            r.anyLine = true;
            return 1;
        }
        if (r.lfMaySkip) {
            r.lfMaySkip = false;
            if (r.block[r.pos] == '\n') ++r.pos;
            continue;
        }
        const qsizetype start = r.pos;
        const qsizetype at = std::min(Next(r, '\n', r.nextLf), Next(r, '\r', r.nextCr));
        const char* begin = r.block.constData() + start;
        any = true;
        if (at == r.block.size()) {
            pending.append(begin, at - start);
            r.pos = at;
            continue;
        }
        r.lfMaySkip = r.block[at] == '\r';
        r.pos = at + 1;
        r.anyLine = true;
        if (pending.isEmpty()) {
            Decode(r, begin, at - start, line);
        } else {
            pending.append(begin, at - start);
            Decode(r, pending.constData(), pending.size(), line);
        }
        return 1;
    }
}
