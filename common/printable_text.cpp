/*
 * Replaces each character below 0x20, and 0x7f, with its two-digit code: a newline becomes \x0a.
 */
#include "common/printable_text.h"

QString EscapeControls(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}
