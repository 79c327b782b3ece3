/*
 * Gives the parser's messages to the standard streams, with control characters escaped in what
 * goes to standard error.
 */
#include "startup/headless_parser_hooks.h"

#include <cstdio>

#include "common/printable_text.h"
#include "resources/help_text.h"
#include "startup/autorun.h"

// Escapes before encoding, so whole characters are judged and not single UTF-8 bytes.
QByteArray PrintableText(const QString& text) { return EscapeControls(text).toUtf8(); }

int HeadlessParserHooks::ReadAutorun(QString* data) {
    return ReadAutorunEntry(data);
}

void HeadlessParserHooks::ReportUnknown(const QString& token) {
    std::fprintf(stderr, "zorbelfink: %s\n", PrintableText(UnknownParameterText(token)).constData());
    std::fflush(stderr);
}

void HeadlessParserHooks::ReportNumber(const QString&, const QString& note) {
    std::fprintf(stderr, "zorbelfink: %s\n", PrintableText(note).constData());
    std::fflush(stderr);
}

void HeadlessParserHooks::ShowHelp() {
    PrintHelpText(stdout);
    // RunSequence looks at this after parsing and then ends with 0, unless a stop signal came
    // first.
    helpShown = true;
}
