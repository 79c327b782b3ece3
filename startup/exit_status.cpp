#include "startup/exit_status.h"

#include <csignal>

#include "common/mac_text.h"
#include "probes/address.h"
#include "sequence/check_cycle.h"
#include "sequence/cycle_words.h"
#include "sequence/server_checks.h"

RunEnd EndOfCycle(Stage stage) {
    switch (stage) {
        case StageDone: return RunAnswered;
        case StageTimedOut: return RunTimedOut;
        case StageIncurable: return RunIncurable;
        default: return RunQuit;
    }
}

int ExitCode(int exitStatus, RunEnd end, int stopSignal) {
    if (!exitStatus) return 0;
    // A stopped script wants to know it was stopped, whatever came before.
    if (stopSignal > 0) return 128 + stopSignal;
    return static_cast<int>(end);
}

QString SignalName(int signal) {
    switch (signal) {
        case SIGINT: return QStringLiteral("SIGINT");
        case SIGTERM: return QStringLiteral("SIGTERM");
        case SIGHUP: return QStringLiteral("SIGHUP");
        default: return QStringLiteral("signal %1").arg(signal);
    }
}

namespace {

bool IsTarget(const QString& text) { return IsValidIPv4(text) || IsValidHostName(text); }

}  // namespace

QStringList CommandLineFaults(const Settings& s, const std::function<QString(const QString&)>& ethersMac) {
    QStringList faults;
    if (s.serverAddress.isEmpty())
        faults.append(NoServerWords());
    else if (!IsTarget(s.serverAddress))
        faults.append(BadAddressWords(QStringLiteral("server"), s.serverAddress));
    if (!s.routerAddress.isEmpty() && !IsTarget(s.routerAddress))
        faults.append(BadAddressWords(QStringLiteral("router"), s.routerAddress));
    const QString& mac = s.macAddress;
    if (!mac.isEmpty() && !IsValidMac(mac) && !(IsValidHostName(mac) && !ethersMac(mac).isEmpty()))
        faults.append(MacProblemText(mac));
    // A password of another length would send no packet at all.
    QString passwordProblem;
    WakeOrder(s, mac, &passwordProblem);
    if (!passwordProblem.isEmpty()) faults.append(passwordProblem);
    return faults;
}
