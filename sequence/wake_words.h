#pragma once
// The words of the magic packet: why it did not go out, and what went
// otherwise than asked.
#include <QString>

// "magic packet not sent: <why>"
QString NotSentWords(const QString& why);

// A password that is not 4 or 6 pairs of hex digits written like a MAC.
QString PasswordShapeWords();
