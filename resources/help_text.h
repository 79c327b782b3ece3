#pragma once
// The embedded help text, in English or in the language of the loaded
// catalogue: 7-bit ASCII with CR LF line breaks.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "common/settings.h"

// The text as stored; its data() ends with the zero byte that ends the block.
const QByteArray& HelpTextBlock();

// The block as the help viewer takes it: 8-bit characters up to a zero byte.
inline const char* HelpText() { return HelpTextBlock().constData(); }

// The viewer's title: "Help" first, so that it differs from the title of
// the program's message boxes.
inline QString HelpViewerTitle() {
    return QCoreApplication::translate("StatusLayout", "Help") + QStringLiteral(" - Zorbelfink ") + kProgramVersion + QStringLiteral(" - ") + ProgramNotice();
}

// Headless "help": the text on `out` with Unix line ends, so that it reads
// well in a terminal or a pager. Gives 0 when every byte was written.
int PrintHelpText(std::FILE* out);
