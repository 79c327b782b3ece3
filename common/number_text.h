#pragma once
// The two small text rules that every user-typed value goes through: numbers
// with an optional sign, "$" hex or "%" binary digits, and trimming that
// removes spaces only (QString::trimmed() would also eat tabs and newlines).
#include <QString>
#include <cstdint>

// Reads a number the way users type them: leading spaces and tabs skipped,
// optional "-" or "+", then "$" hex digits, "%" binary digits or decimal
// digits, up to the first character that does not fit. No digits give 0.
// Computed in 64 bits (wrapping, never undefined), the low 32 bits returned.
int32_t ConvertNumber(const QString& text);

// How `text` reads as a number, so that a surprise can be told: out of range
// when its value lies outside the signed 32-bit range (ConvertNumber keeps the
// low 32 bits), else not a number when it has no digits or anything after them.
enum NumberFit {
    NumberFits = 0,
    NumberNotANumber = 1,
    NumberOutOfRange = 2,
};
NumberFit CheckNumber(const QString& text);

// `text` without the spaces at both ends; every other character is kept.
QString TrimSpaces(QStringView text);

// The same, as a view into `text` (no copy).
QStringView TrimSpacesView(QStringView text);
