/*
 * Turns stop signals into a state that can be waited on and asked for. They are blocked first;
 * InstallStopSignals then sets aside those inherited as ignored and routes the rest to a signalfd,
 * or to a handler if that fails. Either way the signal number ends up in g_stop, which keeps it
 * until ClearStopRequest.
 */
#include "common/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace {
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<int> g_descriptor{-1};
volatile std::sig_atomic_t g_stop = 0;

extern "C" void OnStopSignal(int sig) { g_stop = sig; }

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    return set;
}
}  // namespace

void BlockStopSignals() {
    const sigset_t set = StopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void InstallStopSignals() {
    BlockStopSignals();
    sigset_t taken, ignored;
    sigemptyset(&taken);
    sigemptyset(&ignored);
    for (int sig : kStopSignals) {
        // nohup and background jobs hand SIGHUP and SIGINT over ignored; keep it so.
        struct sigaction inherited {};
        const bool ignore = sig != SIGTERM && sigaction(sig, nullptr, &inherited) == 0 &&
                            inherited.sa_handler == SIG_IGN;
        sigaddset(ignore ? &ignored : &taken, sig);
    }
    // Unblocked again, an ignored signal is dropped by the kernel as it comes.
    pthread_sigmask(SIG_UNBLOCK, &ignored, nullptr);
    // The first call passes -1 and gets a new descriptor; a later call passes the existing one,
    // which keeps its number and only has its signal set replaced.
    const int fd = signalfd(g_descriptor.load(), &taken, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd >= 0) {
        g_descriptor.store(fd);
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kStopSignals)
        if (sigismember(&taken, sig)) sigaction(sig, &sa, nullptr);
    // Unblocking comes after the handlers are in place, or a signal already pending would take its
    // default action and end the process.
    pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
}

int StopSignalDescriptor() { return g_descriptor.load(); }

int StopRequested() {
    const int fd = g_descriptor.load();
    signalfd_siginfo info;
    // The descriptor is non-blocking, so the loop ends once nothing is pending.
    while (fd >= 0 && read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        g_stop = static_cast<int>(info.ssi_signo);
    }
    return g_stop;
}

void ClearStopRequest() {
    StopRequested();  // drain what is pending
    g_stop = 0;
}
