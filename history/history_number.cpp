/*
 * Reads the integer at the start of a text, in decimal, in hexadecimal after "$" or in binary
 * after "%", and stops at the first character that is no digit of that base.
 */
#include "history/history_number.h"

namespace {

int DigitValue(char16_t c, int base) {
    int value = -1;
    if (c >= u'0' && c <= u'9') value = c - u'0';
    else if (c >= u'A' && c <= u'F') value = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f') value = c - u'a' + 10;
    // A digit too large for the base ends the number: "%12" gives 1.
    return value < base ? value : -1;
}

}  // namespace

int32_t ReadHistoryNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    // The sign comes before the prefix: "-$10" gives -16, while "$-10" has no digit after the
    // prefix and gives 0.
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < n && text[i] == u'%') {
        base = 2;
        ++i;
    }
    // Unsigned arithmetic: wrapping is defined, so overlong digit runs are harmless.
    uint64_t value = 0;
    for (; i < n; ++i) {
        int digit = DigitValue(text[i].unicode(), base);
        if (digit < 0) break;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (negative) value = 0 - value;
    // Only the low 32 bits count, so "4294967295" gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}
