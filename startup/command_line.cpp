/*
 * Turns the program's parameters into one line for the tokeniser, falling back to the stored
 * autorun entry when they come to nothing.
 */
#include "startup/command_line.h"

#include "common/number_text.h"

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
        // The test follows quote removal, so a parameter of nothing but quotes also ends the list:
        // mac, "", quick gives just "mac".
        if (p.isEmpty()) break;
    }
    return TrimSpaces(line);
}

QString AutorunCommandLine(const QString& data) {
    // The quote that closes the program path; the path's opening quote is the first character.
    const qsizetype quote = data.indexOf(u'"', 1);
    if (quote < 0) return data;
    // For "/opt/z" quick the result is "quick gui"; the added keyword sets configMode when the
    // line is parsed.
    return TrimSpaces(data.mid(quote + 1)) + QStringLiteral(" gui");
}

QString TakeCommandLine(const QStringList& params, ParserHooks& hooks) {
    QString line = JoinParameters(params);
    if (line.isEmpty()) {
        QString data;
        // If this read fails the line stays empty, which ParseCommandLine answers with configMode
        // 1.
        if (hooks.ReadAutorun(&data) == 0) line = AutorunCommandLine(data);
    }
    // Parameters arrive without double quotes, so single quotes carry the quoting.
    line.replace(u'\'', u'"');
    return TrimSpaces(line);
}

QString UnknownParameterTitle() {
    return QStringLiteral("Zorbelfink ") + kProgramVersion + QStringLiteral(" - ") + ProgramNotice();
}

QString UnknownParameterText(const QString& token) {
    return QCoreApplication::translate("CommandLine", "Unknown parameter: %1").arg(token);
}
