#pragma once
// Ctrl+C, SIGTERM and SIGHUP end a run the way closing the window does. The
// handler only notes the signal; the window wrapper reads it between short waits.

// Blocks the three signals; main does this first thing, so that one that
// comes before the handler is installed waits for it instead of killing the
// process. Threads started meanwhile inherit the block.
void BlockStopSignals();

// Installs the handler and unblocks the signals: one that came while they
// were blocked is delivered now.
void InstallStopSignals();
// The number of the stop signal that arrived (the latest), or 0.
int StopRequested();
void ClearStopRequest();  // tests
