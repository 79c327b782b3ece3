#pragma once
// The property the history fuzzer checks, shared with a corpus test that runs
// in the ordinary build: whatever a history file holds, the file we write from
// it reads back to the very same store, and writing that again gives the same
// bytes.
#include <QByteArray>
#include <QString>

// Runs the round trip for `input` in `folder` (which must exist). Gives "" when
// everything holds, else a description of the first thing that did not.
QString CheckHistoryRoundTrip(const QByteArray& input, const QString& folder);
