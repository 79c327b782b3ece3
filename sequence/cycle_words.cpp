/*
 * Builds the sentences the cycle shows and reports, each from its arguments alone, with no state
 * kept between calls. Short pieces are set into longer ones: SecondsText into the time-out texts,
 * NoAnswerInfo into GiveUpWords, ShortPingText into NamedShortPingText. TargetProblemText,
 * MacProblemText and RouteWords give an empty string when they have nothing to say, so callers can
 * test for that.
 */
#include "sequence/cycle_words.h"

#include <QCoreApplication>

#include "common/mac_text.h"
#include "common/printable_text.h"
#include "common/host_name.h"
#include "common/ip_address.h"

namespace {
// The words of the information texts and of the reports, in the user's
// language; the values in them (addresses, patterns, MACs) stay as typed.
struct Words {
    // Gives the struct a static tr() with the translation context "CycleWords". Translations are
    // found by this name and the source text, so changing either loses the existing ones.
    Q_DECLARE_TR_FUNCTIONS(CycleWords)
};
}  // namespace

QString QuotedValue(const QString& text) { return QLatin1Char('\'') + EscapeControls(text) + QLatin1Char('\''); }

// Drops trailing zeros and, for whole seconds, the point as well: 1500 gives "1.5 s", 2050 gives
// "2.05 s" and 3000 gives "3 s".
QString SecondsText(int32_t ms) {
    QString text = QString::number(ms / 1000);
    int32_t rest = ms % 1000;
    if (rest != 0) {
        // The padding to three digits keeps the place value: a rest of 50 becomes "050" and then
        // "05", where a bare "50" would end up as ".5". The loop that follows cannot empty the
        // text, since a rest other than zero has at least one other digit.
        QString fraction = QStringLiteral("%1").arg(rest < 0 ? -rest : rest, 3, 10, QChar(u'0'));
        while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return text + QStringLiteral(" s");
}

QString AdapterInfoText(const AdapterListing& listing) {
    // One arg() call with all three values fills the places in a single pass, so a "%2" inside a
    // host name is not taken for a placeholder.
    QString text = Words::tr("%1 %2 %3 adapter(s)")
                       .arg(listing.hostName, listing.hostAddress, QString::number(listing.addresses.size()));
    // Lines are numbered from 1. The address list sets their count; value(i) gives an empty MAC
    // where the listing has none at that index, so such a line just ends after the dash.
    for (qsizetype i = 0; i < listing.addresses.size(); ++i) {
        text += QStringLiteral("\r\n") + QString::number(i + 1) + QStringLiteral(" - ") + listing.addresses[i] +
                QStringLiteral(" - ") + listing.macs.value(i);
    }
    return text;
}

QString IcmpUnavailableAdvice() {
    // Either cure is enough: the first admits unprivileged ping sockets, the second allows raw
    // ones. The capability belongs to the program file and has to be set again when that file is
    // replaced. The commands are part of the translated text, so a translation must leave them as
    // they are.
    return Words::tr(
        "cannot ping: no ICMP socket allowed. Allow ping sockets for your group (sysctl "
        "net.ipv4.ping_group_range=\"0 2147483647\") or give the program the right with "
        "setcap cap_net_raw+ep");
}

QString NoServerWords() { return Words::tr("no server given: nothing to wait for"); }

QString BadAddressWords(const QString& role, const QString& text) {
    return Words::tr("%1 %2: not an IPv4 address or host name").arg(role, QuotedValue(text));
}

QString BadAddressInfo(const QString& text) {
    return Words::tr("%1 is not an IPv4 address or host name").arg(QuotedValue(text));
}

QString BadPatternWords(const QString& pattern) {
    return Words::tr("adapter pattern %1 is not valid").arg(QuotedValue(pattern));
}

QString UnresolvedWords(const QString& role, const QString& name) {
    return Words::tr("%1 %2: cannot resolve").arg(role, QuotedValue(name));
}

QString UnresolvedInfo(const QString& name) { return Words::tr("cannot resolve %1").arg(name); }

QString AdapterMatchWords(const QString& pattern) {
    return Words::tr("a local address matches %1").arg(EscapeControls(pattern));
}

QString NoAdapterMatchWords(const QString& pattern) {
    return Words::tr("no local address matches %1").arg(EscapeControls(pattern));
}

QString NoAnswerWithinWords(int32_t retryMs) { return Words::tr("no answer within %1").arg(SecondsText(retryMs)); }

QString NoAnswerInfo(int32_t timeoutMs) { return Words::tr("no answer after %1").arg(SecondsText(timeoutMs)); }

// For a server "nas" and 60000 ms this reads "server nas: no answer after 60 s, giving up".
QString GiveUpWords(const QString& server, int32_t timeoutMs) {
    return Words::tr("server %1: %2, giving up").arg(server, NoAnswerInfo(timeoutMs));
}

QString EthersMacInfo(const QString& mac, const QString& name) {
    return Words::tr("MAC %1 from /etc/ethers (%2)").arg(mac, name);
}

// The second line has the form of an adapter line in AdapterInfoText, with a fixed number 1.
// Nothing here goes through tr(), so the text is the same in every language.
QString LongPingText(const QString& name, const QString& address, int32_t rttMs, const QString& mac) {
    return name + QStringLiteral(" ") + address + QStringLiteral(" ping ") + QString::number(rttMs) +
           QStringLiteral("\r\n1 - ") + address + QStringLiteral(" - ") + mac;
}

QString ShortPingText(int32_t rttMs) { return QStringLiteral("ping ") + QString::number(rttMs); }

QString TargetProblemText(const QString& address, TargetRole role) {
    switch (role) {
        case TargetThisMachine: return Words::tr("%1 is this machine").arg(address);
        case TargetBroadcast: return Words::tr("%1 is a broadcast address").arg(address);
        case TargetElsewhere: break;
    }
    // Reached for a target with no problem; ServerNotice leaves an empty problem out. As the
    // switch has no default, a compiler can warn when a role is added without words.
    return QString();
}

// An empty result means that the MAC can be used. The other results each say why no packet can be
// made from the text.
QString MacProblemText(const QString& mac) {
    // Has to come before the validity check, which would end with "no problem" for an address that
    // is well formed but belongs to no device.
    if (IsNoDeviceMac(mac))
        return Words::tr("mac %1 is no device's MAC address: no magic packet is sent").arg(QuotedValue(NormalisedMac(mac)));
    if (IsValidMac(mac)) return QString();
    // Handled before the messages that quote the value, which would otherwise show an empty pair
    // of quotes.
    if (mac.isEmpty()) return Words::tr("no MAC address: no magic packet is sent");
    // A name has been looked up in /etc/ethers before it comes to this.
    if (IsValidHostName(mac))
        return Words::tr("mac %1 is neither a MAC address nor a name in /etc/ethers").arg(QuotedValue(mac));
    return Words::tr("mac %1 is not a MAC address: six pairs of hex digits").arg(QuotedValue(mac));
}

QString NamedShortPingText(const QString& name, const QString& address, int32_t rttMs) {
    return name + QLatin1Char(' ') + address + QLatin1Char(' ') + ShortPingText(rttMs);
}

QString OtherHostWords(const QString& address, const QString& answeredMac, const QString& wokenMac) {
    return Words::tr("%1 answers from %2, not the woken %3: another host has this address?")
        .arg(address, answeredMac, wokenMac);
}

QString OtherArpWords(const QString& address, const QString& arpMac, const QString& wokenMac) {
    return Words::tr("%1 answers ARP from %2, not the woken %3: echoes still go to the woken MAC")
        .arg(address, arpMac, wokenMac);
}

QString MacUncheckedWords(const QString& address, const QString& gateway) {
    return Words::tr("%1 is behind the router %2: the MAC that answers cannot be checked there")
        .arg(address, gateway);
}

// `why` is set in the middle of the sentence, so it should be a fragment like the one
// PortRefusedWords gives: "server nas: port 22 refused, giving up after 60 s".
QString GiveUpWhyWords(const QString& server, int32_t timeoutMs, const QString& why) {
    return Words::tr("server %1: %2, giving up after %3").arg(server, why, SecondsText(timeoutMs));
}

QString GaveUpWhyInfo(const QString& why, int32_t timeoutMs) {
    return Words::tr("%1; gave up after %2").arg(why, SecondsText(timeoutMs));
}

QString ServerNoteWords(const QString& server, const QString& note) {
    return Words::tr("server %1: %2").arg(server, note);
}

QString OtherHostFailure(const QString& answeredMac) {
    return Words::tr("another host answers at this address (%1)").arg(answeredMac);
}

QString PortRefusedWords(int port) { return Words::tr("port %1 refused").arg(port); }

QString NoAnswerOnPortWords(int port) { return Words::tr("no answer on port %1").arg(port); }

QString MacUncheckedInfo(const QString& gateway) {
    return Words::tr("MAC not checked: behind the router %1").arg(gateway);
}

QString ServiceWords(int32_t rttMs, int port, ServiceAnswer answer) {
    // A round trip of 0, where ServerStepState starts, is worded as no ping answer. With 12 ms,
    // port 22 and ServiceRefused the whole text is "ping 12 ms, port 22 refused".
    const QString ping = rttMs > 0 ? Words::tr("ping %1 ms").arg(rttMs) : Words::tr("no ping answer");
    // The form of arg() that fills several places at once takes strings, so the port is converted
    // first.
    const QString number = QString::number(port);
    switch (answer) {
    case ServiceAccepted: return Words::tr("%1, port %2 open").arg(ping, number);
    case ServiceRefused: return Words::tr("%1, port %2 refused").arg(ping, number);
    case ServiceWaiting: return Words::tr("%1, waiting for port %2").arg(ping, number);
    default: return Words::tr("%1, no answer on port %2").arg(ping, number);
    }
}

QString RouteWords(const QString& address, const RouteDescription& route) {
    // A host name or a half-typed address gets no words at all, not a "no route" message.
    if (!IsValidIPv4(address)) return QString();
    // Tested first, because the other fields describe a route only when one was found.
    if (!route.found) return Words::tr("no route to %1").arg(address);
    if (route.local) return Words::tr("%1 is this machine").arg(address);
    QString words = Words::tr("to %1 via %2").arg(address, route.interfaceName);
    // Source and gateway are optional, and each piece brings its own leading comma and space,
    // which a translation must keep. With neither, the text ends after the interface name.
    if (!route.sourceAddress.isEmpty()) words += Words::tr(", from %1").arg(route.sourceAddress);
    if (!route.gatewayAddress.isEmpty()) words += Words::tr(", gateway %1").arg(route.gatewayAddress);
    return words;
}

