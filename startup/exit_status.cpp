#include "startup/exit_status.h"

#include <csignal>

#include <QCoreApplication>

#include "common/mac_text.h"
#include "probes/address.h"
#include "sequence/cycle_words.h"
#include "sequence/wake_step.h"

RunEnd EndOfCycle(Stage stage) {
    switch (stage) {
        case StageDone: return RunAnswered;
        case StageTimedOut: return RunTimedOut;
        case StageIncurable: return RunIncurable;
        // A cycle left before it reached one of the three ends above counts as quit and gives 4.
        default: return RunQuit;
    }
}

int ExitCode(int exitStatus, RunEnd end, int stopSignal) {
    if (!exitStatus) return 0;
    // A stopped script wants to know it was stopped, whatever came before.
    if (stopSignal > 0) return 128 + stopSignal;
    // The enum's values are the codes themselves, so renumbering RunEnd changes what scripts see.
    return static_cast<int>(end);
}

QString SignalName(int signal) {
    switch (signal) {
        case SIGINT: return QStringLiteral("SIGINT");
        case SIGTERM: return QStringLiteral("SIGTERM");
        case SIGHUP: return QStringLiteral("SIGHUP");
        default: return QCoreApplication::translate("ExitStatus", "signal %1").arg(signal);
    }
}

namespace {

bool IsTarget(const IpAddress& address) { return address.IsValid() || IsValidHostName(address.typed); }

}  // namespace

QStringList CommandLineFaults(const Settings& s, const std::function<QString(const QString&)>& ethersMac,
                              const std::function<TargetRole(const IpAddress&)>& roleOf) {
    const TypedAddresses& typed = s.parsed;
    QStringList faults;
    if (s.serverAddress.isEmpty())
        faults.append(NoServerWords());
    else if (!IsTarget(typed.server))
        faults.append(BadAddressWords(QStringLiteral("server"), s.serverAddress));
    else if (typed.server.IsValid()) {
        const QString why = TargetProblemText(s.serverAddress, roleOf(typed.server));
        if (!why.isEmpty()) faults.append(why);
    }
    if (!s.routerAddress.isEmpty() && !IsTarget(typed.router))
        faults.append(BadAddressWords(QStringLiteral("router"), s.routerAddress));
    // A name is no broadcast address: only an IPv4 address is sent to.
    if (!s.broadcastAddress.isEmpty() && !typed.broadcast.IsValid())
        faults.append(QCoreApplication::translate("ExitStatus", "broadcast %1: not an IPv4 address")
                          .arg(QuotedValue(s.broadcastAddress)));
    const QString& mac = s.macAddress;
    if (typed.mac.NoDevice()) {
        faults.append(MacProblemText(mac));
    } else if (!mac.isEmpty() && !typed.mac.valid) {
        const QString found = IsValidHostName(mac) ? ethersMac(mac) : QString();
        if (found.isEmpty()) faults.append(MacProblemText(mac));
        if (IsNoDeviceMac(found)) faults.append(MacProblemText(found));
    }
    // A password of another length would send no packet at all.
    QString passwordProblem;
    WakeOrder(s, MacAddress(), &passwordProblem);
    if (!passwordProblem.isEmpty()) faults.append(passwordProblem);
    return faults;
}
