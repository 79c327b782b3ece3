#include "startup/exit_handover.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

alignas(16) char g_helperStack[16384];
long g_program = 0;

// Shares this process's memory and TLS: system calls only. It holds the
// address space until the program has ended (its parent-death signal), at
// most a second, then ends and the kernel takes everything down.
int Helper(void*) {
    syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    for (int i = 0; i < 100 && syscall(SYS_getppid) == g_program; ++i) {
        const timespec tenMs{0, 10 * 1000 * 1000};
        syscall(SYS_nanosleep, &tenMs, nullptr);
    }
    syscall(SYS_exit, 0);
    return 0;
}

}  // namespace

void ExitHandingOverTeardown(int code) {
    std::fflush(nullptr);
    for (const int fd : {0, 1, 2}) close(fd);
    g_program = getpid();
    // No CLONE_THREAD: the helper is a process of its own, so this one ends
    // (and its parent is told) while the helper still holds the memory.
    clone(Helper, g_helperStack + sizeof g_helperStack, CLONE_VM | CLONE_FILES | SIGCHLD, nullptr);
    _exit(code);
}
