// Parser hooks for runs without a display: nothing modal may open there.
#include <cstdio>

#include "startup/autorun.h"
#include "startup/command_line.h"

namespace {

// Control characters are shown as \xNN so that a typed escape sequence
// cannot drive the terminal.
QByteArray Printable(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out.toUtf8();
}

}  // namespace

int StderrParserHooks::ReadAutorun(QString* data) {
    return ReadAutorunEntry(data);
}

void StderrParserHooks::ReportUnknown(const QString& token) {
    std::fprintf(stderr, "%s\n", Printable(UnknownParameterText(token)).constData());
    std::fflush(stderr);
}

void StderrParserHooks::ShowHelp() {
    const QByteArray text = helpText_.toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}
