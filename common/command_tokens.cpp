/*
 * Counts, picks and splits command-line tokens through the one scanner in the header, so the
 * results agree on where a token begins and ends. Each caller passes a lambda that collects what
 * it needs and stops the scan by returning false. Quotes stay in the tokens until StripTokenQuotes
 * removes them.
 */
#include "common/command_tokens.h"

#include "common/number_text.h"

QString StripTokenQuotes(const QString& token) {
    if (token.isEmpty() || token[0] != u'"') return token;
    // A lone quote has no inside; otherwise drop the first and last characters.
    if (token.size() < 2) return QString();
    return TrimSpaces(token.mid(1, token.size() - 2));
}

int32_t CountTokens(const QString& text) {
    int32_t count = 0;
    ScanTokens(text, [&](qsizetype, qsizetype) {
        ++count;
        return count < INT32_MAX;
    });
    return count;
}

QString GetToken(const QString& text, int32_t n, int32_t stripQuotes) {
    QString token;
    int32_t seen = 0;
    ScanTokens(text, [&](qsizetype start, qsizetype length) {
        if (++seen < n) return true;
        token = text.mid(start, length);
        return false;
    });
    // With n = 0 the lambda has already stored the first token, so the range is checked here.
    if (n < 1 || seen < n) return QString();
    return stripQuotes == 1 ? StripTokenQuotes(token) : token;
}

QStringList SplitTokens(const QString& text) {
    QStringList tokens;
    ScanTokens(text, [&](qsizetype start, qsizetype length) {
        tokens.append(text.mid(start, length));
        return true;
    });
    return tokens;
}

int HoldsPassword(const QString& commandLine) {
    const QStringList tokens = SplitTokens(commandLine);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // Stripped first, so a quoted keyword is recognised too.
        if (StripTokenQuotes(tokens[i]).compare(QLatin1String("password"), Qt::CaseInsensitive) != 0) continue;
        // A keyword at the end has an empty value, which is no secret.
        const QString value = i + 1 < tokens.size() ? StripTokenQuotes(tokens[i + 1]) : QString();
        if (!value.isEmpty() && !value.startsWith(u'@')) return 1;
    }
    return 0;
}

QStringList LaunchParameters(const QString& commandLine) {
    QString line = commandLine;
    // Converted before splitting, so that 'a b' c yields two tokens, not three; the loop then
    // restores the single quotes.
    line.replace(u'\'', u'"');
    QStringList params = SplitTokens(line);
    for (QString& p : params) p.replace(u'"', u'\'');
    return params;
}

