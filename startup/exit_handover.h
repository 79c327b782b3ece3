#pragma once
// The end of a run that has said and saved all: the process ends at once and
// leaves the kernel's teardown of its memory and descriptors to a short-lived
// helper that shares them, so that whoever waits for the exit (a script's
// shell, cron) learns of it without waiting for the kernel.

// Flushes every stream, closes standard input, output and error (a reader of
// the output sees its end with the exit), hands the address space and the
// descriptor table to the helper and ends with `code`. Where the helper
// cannot be had, the process simply ends, and the teardown is waited for.
[[noreturn]] void ExitHandingOverTeardown(int code);
