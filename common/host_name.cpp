/*
 * Judges a host name by its form alone, label by label; nothing is resolved here.
 */
#include "common/host_name.h"

#include <QStringList>

int IsValidHostName(const QString& text) {
    if (text.isEmpty() || text.size() > 253) return 0;
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        // The split keeps empty parts, so "a..b", a leading dot and a trailing dot all fail here.
        if (label.isEmpty() || label.size() > 63) return 0;
        if (label.front() == QLatin1Char('-') || label.back() == QLatin1Char('-')) return 0;
        for (QChar c : label) {
            char16_t u = c.unicode();
            bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
            if (!ok) return 0;
        }
    }
    for (QChar c : labels.last()) {
        if (c.unicode() < '0' || c.unicode() > '9') return 1;
    }
    return 0;
}
