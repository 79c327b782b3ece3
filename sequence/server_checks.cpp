/*
 * Holds the server step's decisions and wording as functions that work from their arguments and
 * keep no state between calls. For a service port, LookAtService passes the try's answer to
 * JudgeService for step state and LED, to ServiceWords for the text, and RetryService then says
 * whether to connect again. The MAC comparison and its warning serve CheckMac in the same way.
 */
#include "sequence/server_checks.h"

#include <cstring>

#include "probes/address.h"
#include "probes/magic_packet.h"
#include "sequence/cycle_words.h"
#include "sequence/gadgets.h"

int SameMac(const QString& first, const QString& second) {
    unsigned char a[6] = {};
    unsigned char b[6] = {};
    // Text that does not give six bytes counts as different, so CheckMac would then treat a
    // non-empty answer as another host.
    if (ParseHexBytes(a, first) != 6 || ParseHexBytes(b, second) != 6) return 0;
    return std::memcmp(a, b, sizeof a) == 0 ? 1 : 0;
}

QString OtherHostWords(const QString& address, const QString& answeredMac, const QString& wokenMac) {
    // One arg call with three texts fills the places in a single pass, so a % sequence inside an
    // argument is not replaced again.
    return QStringLiteral("%1 answers from %2, not the woken %3: another host has this address?")
        .arg(address, answeredMac, wokenMac);
}

QString MacUncheckedWords(const QString& address, const QString& gateway) {
    return QStringLiteral("%1 is behind the router %2: the MAC that answers cannot be checked there")
        .arg(address, gateway);
}

QString GiveUpWhyWords(const QString& server, int32_t timeoutMs, const QString& why) {
    return QStringLiteral("server %1: %2, giving up after %3").arg(server, why, SecondsText(timeoutMs));
}

QString MacUncheckedInfo(const QString& gateway) {
    return QStringLiteral("MAC not checked: behind the router ") + gateway;
}

QString ServiceWords(int32_t rttMs, int port, ServiceAnswer answer) {
    // Zero (no answer yet) and negative results read alike here.
    QString words = rttMs > 0 ? QStringLiteral("ping %1 ms, ").arg(rttMs) : QStringLiteral("no ping answer, ");
    const QString number = QString::number(port);
    switch (answer) {
    case ServiceAccepted: return words + QStringLiteral("port ") + number + QStringLiteral(" open");
    case ServiceRefused: return words + QStringLiteral("port ") + number + QStringLiteral(" refused");
    case ServiceWaiting: return words + QStringLiteral("waiting for port ") + number;
    default: return words + QStringLiteral("no answer on port ") + number;
    }
}

QString RouteWords(const QString& address, const RouteDescription& route) {
    if (!IsValidIPv4(address)) return QString();
    // Tested before the interface is named, since a route that was not found has none to show.
    if (!route.found) return QStringLiteral("no route to ") + address;
    if (route.local) return address + QStringLiteral(" is this machine");
    QString words = QStringLiteral("to ") + address + QStringLiteral(" via ") + route.interfaceName;
    if (!route.sourceAddress.isEmpty()) words += QStringLiteral(", from ") + route.sourceAddress;
    if (!route.gatewayAddress.isEmpty()) words += QStringLiteral(", gateway ") + route.gatewayAddress;
    return words;
}

// Acceptance wins even at the deadline. Otherwise, an echo of 3 ms with the port still waiting
// gives yellow and pending, then yellow and failed once the deadline has passed; with no echo the
// LED stays at -1 until the deadline turns it red.
ServiceVerdict JudgeService(int32_t rttMs, ServiceAnswer answer, bool deadlinePassed) {
    ServiceVerdict verdict;
    if (answer == ServiceAccepted) {
        verdict.state = StepPassed;
        verdict.led = LedGreen;
        return verdict;
    }
    // Up but not serving: the echo came back, or the port said no.
    const bool up = rttMs > 0 || answer == ServiceRefused;
    if (up) verdict.led = LedYellow;
    if (deadlinePassed) {
        verdict.state = StepFailed;
        if (!up) verdict.led = LedRed;
    }
    return verdict;
}

bool RetryService(ServiceAnswer answer) {
    // ServiceWaiting is left out because starting a try ends the last one: a retry at each look
    // would cut off a connection still under way.
    return answer == ServiceRefused || answer == ServiceUnreachable || answer == ServiceFailed;
}

WakeRequest WakeOrder(const Settings& settings, const QString& mac, QString* problem) {
    WakeRequest request;
    request.macText = mac;
    request.port = settings.wakePort >= 0 ? settings.wakePort : 0;
    // Keeps a chosen port 0 apart from a negative setting, which also yields port 0.
    request.portGiven = settings.wakePort >= 0 ? 1 : 0;
    problem->clear();
    // The request is returned even when the password fails to parse, so the caller must test for
    // an empty problem before sending.
    if (!settings.wakePassword.isEmpty() && !ParseWakePassword(settings.wakePassword, &request.password))
        *problem = QStringLiteral("magic packet not sent: the password must be 4 or 6 bytes written like a MAC");
    return request;
}
