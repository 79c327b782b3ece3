#pragma once
// Command-line tokens: runs of characters with no space outside double quotes.
// The parser, the composer and the launchers all split text the same way.
#include <QString>
#include <QStringList>
#include <cstdint>

// The one scan behind CountTokens, GetToken and SplitTokens. `visit(start,
// length)` is called for each complete token and returns false to stop early.
template <typename Visit>
inline void ScanTokens(const QString& text, Visit visit) {
    bool inQuotes = false;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            inQuotes = !inQuotes;
        } else if (c == u' ' && !inQuotes) {
            // A space right at the start position means no token has begun yet.
            if (i > start && !visit(start, i - start)) return;
            start = i + 1;
        }
    }
    if (start < n) visit(start, n - start);
}


// Number of tokens: runs of characters with no space outside double quotes.
int32_t CountTokens(const QString& text);

// Token `n` (from 1), or "" when there are fewer. With stripQuotes = 1 a token
// that starts with a double quote loses its first and last characters and is
// then trimmed of spaces.
QString GetToken(const QString& text, int32_t n, int32_t stripQuotes);

// A token as GetToken returns it with stripQuotes = 1.
QString StripTokenQuotes(const QString& token);

// All tokens at once, unstripped: one scan instead of one per token, so long
// command lines stay linear.
QStringList SplitTokens(const QString& text);

// The parameters that make the intake give back `commandLine`: one per token,
// with double quotes written as single quotes (the intake removes double
// quotes from parameters and turns single quotes into double quotes). The
// trailing space of a composed line separates nothing, so it adds no parameter.
QStringList LaunchParameters(const QString& commandLine);

// 1 when `commandLine` holds a password itself: the keyword "password" (any
// case) followed by a value that is not "@FILE", which names a file instead.
// Any token "password" counts, also one that is another keyword's value, so
// that a doubtful line is kept as a secret.
int HoldsPassword(const QString& commandLine);
