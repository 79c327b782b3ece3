#include "common/stop_signals.h"

#include <pthread.h>

#include <csignal>

namespace {
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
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
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kStopSignals) {
        // nohup and background jobs hand SIGHUP and SIGINT over ignored; keep it so.
        struct sigaction inherited {};
        if (sig != SIGTERM && sigaction(sig, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &sa, nullptr);
    }
    const sigset_t set = StopSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int StopRequested() { return g_stop; }
void ClearStopRequest() { g_stop = 0; }
