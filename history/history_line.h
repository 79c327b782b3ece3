#pragma once
// One line of the history file, read and written. Pure text functions: no
// files, so they can be tested and fuzzed on their own.
#include <QString>
#include <QStringView>

#include "history/history_file.h"

// The line starting at `pos` in `text`; `pos` moves past its end (CR LF, a lone
// LF or a lone CR). Call while pos < text.size().
QStringView NextLine(QStringView text, qsizetype& pos);

// The k-th piece (from 1) of `line` cut at every `separator`; "" when missing.
QStringView PieceOf(QStringView line, QStringView separator, int k);

// The key of a line: its third field cut at ",", trimmed of spaces.
QStringView AddressOf(QStringView line);

// 1 when the line's comment ends in "*", as the latest run's line does: its
// reading differs from its text, so it must be written anew from its record.
int CarriesMarker(QStringView line);

// Fields 1..8 from the "," cut, the comment from the 9th piece of the " , "
// cut, texts trimmed of spaces, the marker of the latest run removed once.
HistoryRecord ParseHistoryLine(QStringView line);

// The record joined by " , ", fields in file order, ending with CR LF.
QString FormatHistoryLine(const HistoryRecord& record);
