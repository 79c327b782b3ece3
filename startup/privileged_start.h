#pragma once
// The first phase of every run, in main before Qt exists and before any file
// or environment value is read: the sockets that need CAP_NET_RAW are opened
// and the capability is given up for the rest of the run.

// Gives -1 when the run may go on. When the capability is held but cannot be
// given up, says so once on standard error and gives the exit code to stop
// with (3 with `status`, else 0): the run never goes on privileged.
int OpenSocketsAndDropPrivilege(int argc, char** argv);
