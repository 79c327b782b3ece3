#include "startup/privileged_start.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "probes/privileged_sockets.h"
#include "startup/command_line.h"
#include "startup/exit_status.h"
#include "startup/listen_mode.h"
#include "startup/standard_options.h"

namespace {

// A run watches and asks the server's link (see LinkWatch). Listen mode has
// a packet socket of its own, and the standard options end before any run.
bool MayWatchTheLink(const QStringList& params) {
    return !IsListenMode(params) && !IsStandardOption(params);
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
    // argv alone decides whether listen mode wants its packet socket and a
    // run its link socket, and whether the server can change during the run
    // (configuration mode): elsewhere the keeper locks the link socket's
    // filter on the first server.
    const QStringList params = ProgramParameters(argc, argv);
    Settings settings;
    bool parsed = false;
    auto parse = [&] {
        SilentHooks hooks;
        ParseCommandLine(settings, params, hooks);
        parsed = true;
    };
    const PrivilegedStart start = OpenPrivilegedSocketsThenDrop(IsListenMode(params), MayWatchTheLink(params), [&] {
        parse();
        return settings.configMode == 0;
    });
    // A socket whose filter the kernel refused is closed; the rest of the run goes on.
    for (const auto& [error, socket] : {std::pair{start.linkFilterError, "link socket"},
                                        std::pair{start.udpFilterError, "raw UDP socket"}}) {
        if (error == 0) continue;
        std::fprintf(stderr, "zorbelfink: the kernel refused the %s's filter (%s); the run goes on without it\n",
                     socket, std::strerror(error));
        std::fflush(stderr);
    }
    if (!start.held || start.dropped) return -1;
    if (!parsed) parse();
    std::fprintf(stderr, "zorbelfink: cannot give up CAP_NET_RAW (%s); the run stops rather than go on with it\n",
                 start.failure.c_str());
    std::fflush(stderr);
    return ExitCode(settings.exitStatus, RunIncurable, 0);
}
