#include "common/mac_text.h"

namespace {

bool IsHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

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
        for (qsizetype at = 10; at > 0; at -= 2) mac.insert(at, u':');
    }
    return mac;
}

int IsNoDeviceMac(const QString& text) {
    if (!IsValidMac(text)) return 0;
    const QString mac = NormalisedMac(text);
    return mac == QLatin1String("FF:FF:FF:FF:FF:FF") || mac == QLatin1String("00:00:00:00:00:00") ? 1 : 0;
}

int IsValidMac(const QString& text) {
    const QString mac = NormalisedMac(text);
    if (mac.size() != 17) return 0;
    for (qsizetype i = 0; i < mac.size(); ++i) {
        const bool separator = i % 3 == 2;
        if (separator ? mac[i] != u':' : !IsHexDigit(mac[i])) return 0;
    }
    return 1;
}
