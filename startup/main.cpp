#include "common/stop_signals.h"
#include "startup/main_sequence.h"

int main(int argc, char** argv) {
    // Before anything else: a stop signal that comes while Qt starts must wait
    // for the handler, not kill the process.
    BlockStopSignals();
    return RunProgram(argc, argv);  // 0 unless `status` asks for more
}
