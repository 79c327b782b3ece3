#pragma once
// --help, -h, --version and -V: the options every command-line tool answers.
// They are looked at only as the first parameter and answered before any
// window or Qt platform exists and before any network traffic.
#include <QString>
#include <QStringList>
#include <cstdio>

// The short usage: synopsis, one line per keyword, where to read more.
QString UsageText();

// Two lines: "zorbelfink <version>" and "Qt <runtime version>".
QString VersionText();

// Whether params[0] is exactly one of the four options.
bool IsStandardOption(const QStringList& params);

// When params[0] is exactly one of the four options, prints the usage or the
// version to `out` and gives the exit status: 0, or 1 when the text could not
// be written (told on `err`). Gives -1 and prints nothing otherwise (other
// words starting with "-" are left to the keyword parser).
int PrintStandardOption(const QStringList& params, std::FILE* out, std::FILE* err);
