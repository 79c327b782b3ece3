/*
 * Reads MAC text into six bytes, writes it back in one form and packs it into a 64-bit number.
 * ParseMac judges the text only after NormalisedMac has unified it. MacFromBytes and UnpackMac
 * start from bytes instead, so there each value is valid.
 */
#include "common/mac_text.h"

#include "common/hex_text.h"

#include <algorithm>

namespace {

bool AllHexDigits(const QString& text) {
    for (QChar c : text) {
        if (!IsHexDigit(c)) return false;
    }
    return true;
}

}  // namespace

QString NormalisedMac(const QString& text) {
    QString mac = text;
    for (char16_t sep : {u'-', u';', u'.', u','}) mac.replace(QChar(sep), QChar(u':'));
    mac = mac.toUpper();
    if (mac.size() == 12 && AllHexDigits(mac)) {
        // Working from the back keeps the smaller offsets right, as each insertion moves only what
        // follows it.
        for (qsizetype at = 10; at > 0; at -= 2) mac.insert(at, u':');
    }
    return mac;
}

MacAddress ParseMac(const QString& text) {
    MacAddress mac;
    mac.typed = text;
    const QString normal = NormalisedMac(text);
    // Seventeen characters holding six pairs leave room for exactly one ":" between each two.
    mac.valid = normal.size() == 17 && ReadHexPairs(normal, u":", mac.bytes.data(), 6) == 6;
    // Equality compares the bytes even when neither side is valid, so leftovers of a failed read
    // would make two invalid MACs differ.
    if (!mac.valid) mac.bytes.fill(0);
    return mac;
}

QString MacAddress::Text() const {
    if (!valid) return QString();
    QString text;
    for (unsigned char byte : bytes) {
        if (!text.isEmpty()) text += QLatin1Char(':');
        text += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

bool MacAddress::NoDevice() const {
    if (!valid) return false;
    bool allZero = true;
    bool allOnes = true;
    for (unsigned char byte : bytes) {
        allZero = allZero && byte == 0x00;
        allOnes = allOnes && byte == 0xFF;
    }
    return allZero || allOnes;
}

int IsValidMac(const QString& text) { return ParseMac(text).valid ? 1 : 0; }

int IsNoDeviceMac(const QString& text) { return ParseMac(text).NoDevice() ? 1 : 0; }

uint64_t PackMac(const unsigned char bytes[6]) {
    // The marker keeps the all-zero MAC apart from 0: 00:00:00:00:00:01 packs to 0x1000000000001.
    uint64_t packed = uint64_t{1} << 48;
    // The first byte lands in bits 40 to 47. Widening comes before the shift, since an int cannot
    // be shifted that far.
    for (int i = 0; i < 6; ++i) packed |= static_cast<uint64_t>(bytes[i]) << (8 * (5 - i));
    return packed;
}

MacAddress MacFromBytes(const unsigned char bytes[6]) {
    MacAddress mac;
    std::copy(bytes, bytes + 6, mac.bytes.begin());
    mac.valid = true;
    mac.typed = mac.Text();
    return mac;
}

MacAddress UnpackMac(uint64_t packed) {
    if ((packed >> 48) == 0) return MacAddress();
    unsigned char bytes[6];
    // The cast keeps eight bits, which also drops the marker.
    for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(packed >> (8 * (5 - i)));
    return MacFromBytes(bytes);
}
