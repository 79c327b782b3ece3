#pragma once
// A modal dialog that a stop signal ends: Ctrl+C, SIGTERM or SIGHUP must end
// the program at once, also while a message box waits for its OK.
class QDialog;

// Runs `dialog` modally until it is closed or a stop signal arrives (one that
// came before keeps it from opening at all). Gives exec()'s result, or
// QDialog::Rejected when stopped; StopRequested() then says which signal.
int ExecUntilStopped(QDialog& dialog);
