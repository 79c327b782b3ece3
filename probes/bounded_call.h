#pragma once
// Runs a blocking lookup on a helper thread and waits for it at most a given
// time, so that a resolver that does not answer cannot freeze the window. A
// lookup that overruns is abandoned: its helper finishes it on its own and its
// answer is dropped. Helpers are reused from lookup to lookup.
#include <QString>
#include <functional>

// The bound used by the name lookups.
constexpr int kLookupBoundMs = 1000;

// Gives `lookup()`'s text, or empty text when it did not finish within
// `boundMs`, or when every helper is still busy with an abandoned lookup.
QString RunBounded(std::function<QString()> lookup, int boundMs);

// The same lookup without the wait: it starts on a helper thread and the
// caller polls it, so a window can go on handling events meanwhile. Gives a
// lookup number from 1, or 0 when it could not start (every helper is still
// busy with an abandoned lookup).
int StartPolledLookup(std::function<QString()> lookup);

// 0 while lookup `number` runs; 1 with its text once it has finished (the
// lookup is then forgotten); -1 for a number that is not (or no longer) known.
int PollLookup(int number, QString* text);

// Forgets a lookup whose answer is no longer wanted; its thread ends on its own.
void DropLookup(int number);
