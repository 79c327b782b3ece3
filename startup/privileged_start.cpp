#include "startup/privileged_start.h"

#include <cstdio>

#include "probes/privileged_sockets.h"
#include "startup/command_line.h"
#include "startup/exit_status.h"
#include "startup/listen_mode.h"

namespace {

// Quick mode sends ARP requests of its own (see ArpPrompt). Any parameter
// "quick" opens the socket: one the command line then reads as a value
// costs only a socket that receives nothing.
bool AsksForQuick(const QStringList& params) {
    return params.contains(QStringLiteral("quick"), Qt::CaseInsensitive);
}

// The command line alone decides the exit code: no autorun entry is read and
// nothing is told, since the run stops before it starts.
class SilentHooks : public ParserHooks {
public:
    int ReadAutorun(QString*) override { return 1; }
    void ReportUnknown(const QString&) override {}
    void ReportNumber(const QString&, const QString&) override {}
    void ShowHelp() override {}
};

}  // namespace

int OpenSocketsAndDropPrivilege(int argc, char** argv) {
    // argv alone decides whether listen mode wants its packet socket and
    // quick its ARP socket.
    const QStringList params = ProgramParameters(argc, argv);
    const PrivilegedStart start = OpenPrivilegedSocketsThenDrop(IsListenMode(params), AsksForQuick(params));
    if (!start.held || start.dropped) return -1;
    std::fprintf(stderr, "zorbelfink: cannot give up CAP_NET_RAW (%s); the run stops rather than go on with it\n",
                 start.failure.c_str());
    std::fflush(stderr);
    Settings settings;
    SilentHooks hooks;
    ParseCommandLine(settings, ProgramParameters(argc, argv), hooks);
    return ExitCode(settings.exitStatus, RunIncurable, 0);
}
