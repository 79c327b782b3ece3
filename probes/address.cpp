#include "probes/address.h"

#include <QStringList>

int IsValidIPv4(const QString& text) {
    if (text.count(QLatin1Char('.')) != 3 || text == QLatin1String("0.0.0.0")) return 0;
    for (QChar c : text) {
        if (c != QLatin1Char('.') && (c.unicode() < '0' || c.unicode() > '9')) return 0;
    }
    for (const QString& f : text.split(QLatin1Char('.'))) {
        if (f.isEmpty() || f.size() > 3 || f.toInt() > 255) return 0;
    }
    return 1;
}

uint32_t PackIPv4(const QString& text) {
    QStringList f = text.split(QLatin1Char('.'));
    uint32_t v = 0;
    for (int i = 0; i < 4 && i < f.size(); ++i) v |= (f[i].toUInt() & 0xFFu) << (8 * i);
    return v;
}
