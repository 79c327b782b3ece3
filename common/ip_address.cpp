/*
 * Converts IPv4 addresses between dotted text, four bytes and a packed 32-bit number.
 * ParseIpAddress is the strict way in: DottedQuad must accept the text before FieldNumber reads
 * its fields, while PackIPv4 reads them without that check. Packed numbers are copied byte for
 * byte, so their numeric value depends on the machine's byte order.
 */
#include "common/ip_address.h"

#include <QStringList>
#include <cstring>

namespace {

// Leading decimal digits of a field; an empty field reads as 0.
uint32_t FieldNumber(const QString& field) {
    uint32_t value = 0;
    for (QChar c : field) {
        if (c.unicode() < '0' || c.unicode() > '9') break;
        value = value * 10 + static_cast<uint32_t>(c.unicode() - '0');
    }
    return value;
}

bool DottedQuad(const QString& text) {
    if (text.count(QLatin1Char('.')) != 3) return false;
    for (QChar c : text) {
        if (c.unicode() != '.' && (c.unicode() < '0' || c.unicode() > '9')) return false;
    }
    const QStringList fields = text.split(QLatin1Char('.'));
    for (const QString& field : fields) {
        // The length test runs before FieldNumber, so at most 999 is read and the sum cannot wrap
        // round to a small number.
        if (field.isEmpty() || field.size() > 3 || FieldNumber(field) > 255) return false;
    }
    return text != QLatin1String("0.0.0.0");
}

}  // namespace

uint32_t IpAddress::PackedIPv4() const {
    if (family != FamilyIPv4) return 0;
    uint32_t value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

QString IpAddress::Text() const {
    if (family != FamilyIPv4) return QString();
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

IpAddress IpAddressFromIPv4(uint32_t packed) {
    IpAddress address;
    if (packed == 0) return address;
    address.family = FamilyIPv4;
    std::memcpy(address.bytes.data(), &packed, sizeof packed);
    // Text() gives "" until the family is set, so this comes last.
    address.typed = address.Text();
    return address;
}

IpAddress ParseIpAddress(const QString& text) {
    IpAddress address;
    address.typed = text;
    // Refused text is still kept in typed, with no family and zero bytes.
    if (!DottedQuad(text)) return address;
    address.family = FamilyIPv4;
    const QStringList fields = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) address.bytes[i] = static_cast<unsigned char>(FieldNumber(fields[i]));
    return address;
}

int IsValidIPv4(const QString& text) { return ParseIpAddress(text).family == FamilyIPv4 ? 1 : 0; }

uint32_t PackIPv4(const QString& text) {
    const QStringList fields = text.split(QLatin1Char('.'));
    unsigned char bytes[4] = {0, 0, 0, 0};
    // Fields that are absent stay 0 and those past the fourth are ignored; the mask keeps the low
    // eight bits, so "1.300" packs the bytes 1, 44, 0, 0.
    for (int i = 0; i < 4 && i < fields.size(); ++i)
        bytes[i] = static_cast<unsigned char>(FieldNumber(fields[i]) & 0xFF);
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
