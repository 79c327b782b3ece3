#pragma once
// The property the history fuzzer checks, shared with a corpus test that runs
// in the ordinary build: whatever a history file holds, loading it finds what
// the whole-text reading finds, and saving a wake-up into it counts it into
// the server's line that reading gives and keeps every other server's line
// (reading as before), in address order, with the new record in its place;
// saving that record again changes nothing more than the rule for a trailing
// "*" asks.
#include <QByteArray>
#include <QString>

// Runs the round trip for `input` in `folder` (which must exist). Gives "" when
// everything holds, else a description of the first thing that did not.
QString CheckHistoryRoundTrip(const QByteArray& input, const QString& folder);
