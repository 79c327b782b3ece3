#include "common/stop_signals.h"
#include "startup/main_sequence.h"
#include "startup/privileged_start.h"
#include "startup/secure_environment.h"

int main(int argc, char** argv) {
    // Before anything else: a stop signal that comes while Qt starts must wait
    // for the handler, not kill the process.
    BlockStopSignals();
    // While nothing but the command line has been read: open what needs
    // CAP_NET_RAW, then give the capability up.
    const int refused = OpenSocketsAndDropPrivilege(argc, argv);
    if (refused >= 0) return refused;
    // Started from a file with capabilities: no plugin that the environment names.
    LimitQtEnvironment();
    return RunProgram(argc, argv);  // 0 unless `status` asks for more
}
