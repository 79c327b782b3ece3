#pragma once
// Ctrl+C, SIGTERM and SIGHUP end a run the way closing the window does. They
// stay blocked and are taken from a signalfd, so that a wait for window events
// can watch the descriptor and end at once instead of looking in short turns.

// Blocks the three signals; main does this first thing, so that one that
// comes before the descriptor is open waits for it instead of killing the
// process. Threads started meanwhile inherit the block, which the descriptor
// needs: a signal that a thread without the block takes never reaches it.
void BlockStopSignals();

// Opens the descriptor (or sets it afresh); a signal that came while they were
// blocked is pending on it. A SIGHUP or SIGINT handed over ignored (nohup,
// background jobs) stays ignored. Should no descriptor be had, a handler that
// only notes the signal takes them instead (the waits then see it only when
// they end).
void InstallStopSignals();

// Readable while a stop signal is pending; -1 before InstallStopSignals.
int StopSignalDescriptor();

// Takes pending stop signals: the number of the latest that arrived, or 0.
int StopRequested();

void ClearStopRequest();  // tests
