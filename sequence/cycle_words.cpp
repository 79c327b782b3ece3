#include "sequence/cycle_words.h"

#include "common/printable_text.h"

QString QuotedValue(const QString& text) { return QLatin1Char('\'') + EscapeControls(text) + QLatin1Char('\''); }

QString SecondsText(int32_t ms) {
    QString text = QString::number(ms / 1000);
    int32_t rest = ms % 1000;
    if (rest != 0) {
        QString fraction = QStringLiteral("%1").arg(rest < 0 ? -rest : rest, 3, 10, QChar(u'0'));
        while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return text + QStringLiteral(" s");
}

QString NoServerWords() { return QStringLiteral("no server given: nothing to wait for"); }

QString BadAddressWords(const QString& role, const QString& text) {
    return role + QLatin1Char(' ') + QuotedValue(text) + QStringLiteral(": not an IPv4 address or host name");
}

QString BadAddressInfo(const QString& text) {
    return QuotedValue(text) + QStringLiteral(" is not an IPv4 address or host name");
}

QString BadPatternWords(const QString& pattern) {
    return QStringLiteral("adapter pattern ") + QuotedValue(pattern) + QStringLiteral(" is not valid");
}

QString UnresolvedWords(const QString& role, const QString& name) {
    return role + QLatin1Char(' ') + QuotedValue(name) + QStringLiteral(": cannot resolve");
}

QString UnresolvedInfo(const QString& name) { return QStringLiteral("cannot resolve ") + name; }

QString AdapterMatchWords(const QString& pattern) {
    return QStringLiteral("a local address matches ") + EscapeControls(pattern);
}

QString NoAdapterMatchWords(const QString& pattern) {
    return QStringLiteral("no local address matches ") + EscapeControls(pattern);
}

QString NoAnswerWithinWords(int32_t retryMs) { return QStringLiteral("no answer within ") + SecondsText(retryMs); }

QString NoAnswerInfo(int32_t timeoutMs) { return QStringLiteral("no answer after ") + SecondsText(timeoutMs); }

QString GiveUpWords(const QString& server, int32_t timeoutMs) {
    return QStringLiteral("server ") + server + QStringLiteral(": ") + NoAnswerInfo(timeoutMs) +
           QStringLiteral(", giving up");
}

QString EthersMacInfo(const QString& mac, const QString& name) {
    return QStringLiteral("MAC ") + mac + QStringLiteral(" from /etc/ethers (") + name + QLatin1Char(')');
}
