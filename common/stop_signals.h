#pragma once
// Ctrl+C and SIGTERM end a run the way closing the window does. The handler
// only sets a flag; the window wrapper reads it between short waits.

void InstallStopSignals();
bool StopRequested();
void ClearStopRequest();  // tests
