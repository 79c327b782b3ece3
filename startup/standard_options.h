#pragma once
// --help, -h, --version and -V: the options every command-line tool answers.
// They are looked at only as the first parameter and answered before any
// window, Qt platform or socket exists.
#include <QString>
#include <QStringList>
#include <cstdio>

// The short usage: synopsis, one line per keyword, where to read more.
QString UsageText();

// "zorbelfink <version> (Qt <runtime version>)".
QString VersionText();

// Prints the usage or the version to `out` and gives true when params[0] is
// exactly one of the four options; gives false and prints nothing otherwise
// (other words starting with "-" are left to the keyword parser).
bool PrintStandardOption(const QStringList& params, std::FILE* out);
