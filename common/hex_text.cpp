/*
 * Turns hex digits into bytes in two ways that share one digit test: a lenient scan that passes
 * over whatever is not a pair, and a strict read that refuses the whole text at the first
 * mismatch.
 */
#include "common/hex_text.h"

int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

int ScanHexPairs(QStringView text, unsigned char* dest, int most) {
    const qsizetype n = text.size();
    int stored = 0;
    qsizetype p = 0;  // characters consumed; text[p] is the next one
    while (p + 1 < n) {
        const int high = HexDigitValue(text[p++]);
        if (high < 0) continue;
        const int low = HexDigitValue(text[p++]);
        // Both characters are already consumed here, so "1g23" gives the single byte 0x23.
        if (low < 0) continue;
        if (stored < most) dest[stored++] = static_cast<unsigned char>(high * 16 + low);
    }
    return stored;
}

int ReadHexPairs(QStringView text, QStringView separators, unsigned char* dest, int most) {
    const qsizetype n = text.size();
    int stored = 0;
    qsizetype p = 0;
    while (p < n) {
        // A separator only between two pairs.
        if (stored > 0 && separators.contains(text[p])) {
            if (++p >= n) return -1;
        }
        if (p + 1 >= n) return -1;
        const int high = HexDigitValue(text[p]);
        const int low = HexDigitValue(text[p + 1]);
        // On -1, `dest` may already hold the pairs that came before the mismatch.
        if (high < 0 || low < 0 || stored >= most) return -1;
        dest[stored++] = static_cast<unsigned char>(high * 16 + low);
        p += 2;
    }
    return stored;
}
