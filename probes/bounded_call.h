#pragma once
// Runs a blocking lookup on a helper thread and waits for it at most a given
// time, so that a resolver that does not answer cannot freeze the window. A
// lookup that overruns is abandoned: its thread finishes on its own and its
// answer is dropped.
#include <QString>
#include <functional>

// The bound used by the name lookups.
constexpr int kLookupBoundMs = 1000;

// Gives `lookup()`'s text, or empty text when it did not finish within
// `boundMs`, or when too many abandoned lookups are still running.
QString RunBounded(std::function<QString()> lookup, int boundMs);
