#include "startup/command_line.h"

#include "startup/number_text.h"

namespace {

// The one scan behind CountTokens, GetToken and SplitTokens. `visit(start,
// length)` is called for each complete token and returns false to stop early.
template <typename Visit>
void ScanTokens(const QString& text, Visit visit) {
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

}  // namespace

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

QStringList ProgramParameters(int argc, char** argv) {
    QStringList params;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) params.append(QString::fromLocal8Bit(argv[i]));
    return params;
}

QString JoinParameters(const QStringList& params) {
    QString line;
    for (const QString& param : params) {
        QString p = param;
        p.remove(u'"');
        line += u' ';
        line += p;
        if (p.isEmpty()) break;
    }
    return TrimSpaces(line);
}

QString AutorunCommandLine(const QString& data) {
    // The quote that closes the program path; the path's opening quote is the first character.
    const qsizetype quote = data.indexOf(u'"', 1);
    if (quote < 0) return data;
    return TrimSpaces(data.mid(quote + 1)) + QStringLiteral(" gui");
}

QString TakeCommandLine(const QStringList& params, ParserHooks& hooks) {
    QString line = JoinParameters(params);
    if (line.isEmpty()) {
        QString data;
        if (hooks.ReadAutorun(&data) == 0) line = AutorunCommandLine(data);
    }
    // Parameters arrive without double quotes, so single quotes carry the quoting.
    line.replace(u'\'', u'"');
    return TrimSpaces(line);
}

QStringList LaunchParameters(const QString& commandLine) {
    QString line = commandLine;
    line.replace(u'\'', u'"');
    QStringList params = SplitTokens(line);
    for (QString& p : params) p.replace(u'"', u'\'');
    return params;
}

QString UnknownParameterTitle() {
    return QStringLiteral("Zorbelfink ") + kProgramVersion + QStringLiteral(" - ") + kProgramNotice;
}

QString UnknownParameterText(const QString& token) {
    return QStringLiteral("Unknown parameter: ") + token;
}
