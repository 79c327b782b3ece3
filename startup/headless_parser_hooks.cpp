#include "startup/headless_parser_hooks.h"

#include <cstdio>

#include "resources/help_text.h"
#include "startup/autorun.h"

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

int HeadlessParserHooks::ReadAutorun(QString* data) {
    return ReadAutorunEntry(data);
}

void HeadlessParserHooks::ReportUnknown(const QString& token) {
    std::fprintf(stderr, "%s\n", Printable(UnknownParameterText(token)).constData());
    std::fflush(stderr);
}

void HeadlessParserHooks::ShowHelp() {
    PrintHelpText(stdout);
    helpShown = true;
}
