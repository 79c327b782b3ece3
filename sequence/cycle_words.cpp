#include "sequence/cycle_words.h"

#include "common/mac_text.h"
#include "common/printable_text.h"
#include "probes/address.h"

QString QuotedValue(const QString& text) { return QLatin1Char('\'') + EscapeControls(text) + QLatin1Char('\''); }

QString SecondsText(int32_t ms) {
    QString text = QString::number(ms / 1000);
    int32_t rest = ms % 1000;
    if (rest != 0) {
        QString fraction = QStringLiteral("%1").arg(rest < 0 ? -rest : rest, 3, 10, QChar(u'0'));
        while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return text + QStringLiteral(" s");
}

QString NoServerWords() { return QStringLiteral("no server given: nothing to wait for"); }

QString BadAddressWords(const QString& role, const QString& text) {
    return role + QLatin1Char(' ') + QuotedValue(text) + QStringLiteral(": not an IPv4 address or host name");
}

QString BadAddressInfo(const QString& text) {
    return QuotedValue(text) + QStringLiteral(" is not an IPv4 address or host name");
}

QString BadPatternWords(const QString& pattern) {
    return QStringLiteral("adapter pattern ") + QuotedValue(pattern) + QStringLiteral(" is not valid");
}

QString UnresolvedWords(const QString& role, const QString& name) {
    return role + QLatin1Char(' ') + QuotedValue(name) + QStringLiteral(": cannot resolve");
}

QString UnresolvedInfo(const QString& name) { return QStringLiteral("cannot resolve ") + name; }

QString AdapterMatchWords(const QString& pattern) {
    return QStringLiteral("a local address matches ") + EscapeControls(pattern);
}

QString NoAdapterMatchWords(const QString& pattern) {
    return QStringLiteral("no local address matches ") + EscapeControls(pattern);
}

QString NoAnswerWithinWords(int32_t retryMs) { return QStringLiteral("no answer within ") + SecondsText(retryMs); }

QString NoAnswerInfo(int32_t timeoutMs) { return QStringLiteral("no answer after ") + SecondsText(timeoutMs); }

QString GiveUpWords(const QString& server, int32_t timeoutMs) {
    return QStringLiteral("server ") + server + QStringLiteral(": ") + NoAnswerInfo(timeoutMs) +
           QStringLiteral(", giving up");
}

QString EthersMacInfo(const QString& mac, const QString& name) {
    return QStringLiteral("MAC ") + mac + QStringLiteral(" from /etc/ethers (") + name + QLatin1Char(')');
}

QString LongPingText(const QString& name, const QString& address, int32_t rttMs, const QString& mac) {
    return name + QStringLiteral(" ") + address + QStringLiteral(" ping ") + QString::number(rttMs) +
           QStringLiteral("\r\n1 - ") + address + QStringLiteral(" - ") + mac;
}

QString ShortPingText(int32_t rttMs) { return QStringLiteral("ping ") + QString::number(rttMs); }

QString TargetProblemText(const QString& address, TargetRole role) {
    switch (role) {
        case TargetThisMachine: return address + QStringLiteral(" is this machine");
        case TargetBroadcast: return address + QStringLiteral(" is a broadcast address");
        case TargetElsewhere: break;
    }
    return QString();
}

QString MacProblemText(const QString& mac) {
    if (IsNoDeviceMac(mac))
        return QStringLiteral("mac ") + QuotedValue(NormalisedMac(mac)) +
               QStringLiteral(" is no device's MAC address: no magic packet is sent");
    if (IsValidMac(mac)) return QString();
    if (mac.isEmpty()) return QStringLiteral("no MAC address: no magic packet is sent");
    // A name has been looked up in /etc/ethers before it comes to this.
    if (IsValidHostName(mac))
        return QStringLiteral("mac ") + QuotedValue(mac) +
               QStringLiteral(" is neither a MAC address nor a name in /etc/ethers");
    return QStringLiteral("mac ") + QuotedValue(mac) + QStringLiteral(" is not a MAC address: six pairs of hex digits");
}

QString NamedShortPingText(const QString& name, const QString& address, int32_t rttMs) {
    return name + QLatin1Char(' ') + address + QLatin1Char(' ') + ShortPingText(rttMs);
}

QString OtherHostWords(const QString& address, const QString& answeredMac, const QString& wokenMac) {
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
    if (!route.found) return QStringLiteral("no route to ") + address;
    if (route.local) return address + QStringLiteral(" is this machine");
    QString words = QStringLiteral("to ") + address + QStringLiteral(" via ") + route.interfaceName;
    if (!route.sourceAddress.isEmpty()) words += QStringLiteral(", from ") + route.sourceAddress;
    if (!route.gatewayAddress.isEmpty()) words += QStringLiteral(", gateway ") + route.gatewayAddress;
    return words;
}

