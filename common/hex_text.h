#pragma once
// The one reader of hexadecimal digits: MAC addresses, wake passwords, the
// magic packet's bytes and "$" numbers all go through it.
#include <QString>
#include <QStringView>

// 0 to 15 for an ASCII hex digit (either case), -1 for any other character.
int HexDigitValue(QChar c);
inline bool IsHexDigit(QChar c) { return HexDigitValue(c) >= 0; }

// The byte of each pair of hex digits in `text`, left to right, into `dest`
// (at most `most` bytes); gives how many were stored. Anything else, and a
// lone digit with the character after it, is skipped.
int ScanHexPairs(QStringView text, unsigned char* dest, int most);

// Pairs of hex digits and nothing else, with at most one of `separators`
// between two pairs. Gives the number of bytes read into `dest`, or -1 for
// any other text or for more than `most` pairs.
int ReadHexPairs(QStringView text, QStringView separators, unsigned char* dest, int most);
