#include "common/number_text.h"

#include "common/hex_text.h"

namespace {

// Value of `c` as a digit of `base` (2, 10 or 16), or -1 when it is not one.
int DigitValue(QChar c, int base) {
    const int v = HexDigitValue(c);
    return v < base ? v : -1;
}

// One scan for both readers: the value modulo 2^64 (never undefined), and
// what the text held besides.
struct NumberScan {
    uint64_t value = 0;
    uint64_t magnitude = 0;  // the exact value's size; stops growing past 2^40, out of range anyway
    bool negative = false;
    bool digits = false;
    bool rest = false;  // characters after the digits
};

NumberScan ScanNumber(const QString& text) {
    NumberScan scan;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        scan.negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < n && text[i] == u'%') {
        base = 2;
        ++i;
    }
    constexpr uint64_t kHeld = uint64_t{1} << 40;
    for (; i < n; ++i) {
        int d = DigitValue(text[i], base);
        if (d < 0) break;
        scan.digits = true;
        scan.value = scan.value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (scan.magnitude < kHeld)
            scan.magnitude =
                scan.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    scan.rest = i < n;
    if (scan.negative) scan.value = 0 - scan.value;
    return scan;
}

}  // namespace

int32_t ConvertNumber(const QString& text) {
    return static_cast<int32_t>(static_cast<uint32_t>(ScanNumber(text).value));
}

NumberFit CheckNumber(const QString& text) {
    const NumberScan scan = ScanNumber(text);
    const uint64_t limit = scan.negative ? uint64_t{1} << 31 : INT32_MAX;
    if (scan.magnitude > limit) return NumberOutOfRange;
    if (!scan.digits || scan.rest) return NumberNotANumber;
    return NumberFits;
}

QStringView TrimSpacesView(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == u' ') ++start;
    while (end > start && text[end - 1] == u' ') --end;
    return text.mid(start, end - start);
}

QString TrimSpaces(QStringView text) { return TrimSpacesView(text).toString(); }
