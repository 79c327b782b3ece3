#pragma once
// Numbers of the history file, read by the command line's rules: leading
// spaces and tabs skipped, an optional sign, "$" for hexadecimal and "%" for
// binary digits, decimal otherwise, stopping at the first character that does
// not fit. The value is gathered in 64 bits (wrapping) and its low 32 bits are
// kept, so a 40-digit number cannot overflow anything.
#include <QString>
#include <cstdint>

int32_t ReadHistoryNumber(QStringView text);
