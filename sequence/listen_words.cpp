/*
 * Composes the lines of listen mode: first what the sockets can and cannot see, then one line for
 * each magic packet told singly, or one summary for packets that were only counted. The caller
 * passes the time in as ready text.
 */
#include "sequence/listen_words.h"

#include <QCoreApplication>
#include <cerrno>

#include "sequence/errno_words.h"

namespace {
// The words are in the user's language; MACs, addresses and ports stay as seen.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(ListenWords)
};
}  // namespace

// Names the local interface whose MAC is in the packet, if there is one; case does not matter in
// that comparison. Links with no MAC are skipped, and if two share a MAC, the later one is named.
QString SightingLine(const QString& when, const MagicSighting& s, const QList<LinkFacts>& links) {
    QString owner;
    for (const LinkFacts& link : links)
        if (!link.mac.isEmpty() && link.mac.compare(s.targetMac, Qt::CaseInsensitive) == 0) owner = link.name;
    QString line = when + QLatin1Char(' ') + (s.interfaceName.isEmpty() ? QStringLiteral("?") : s.interfaceName) +
                   Words::tr(": magic packet for %1").arg(s.targetMac) +
                   (owner.isEmpty() ? Words::tr(", for another MAC") : Words::tr(", for this machine (%1)").arg(owner));
    QStringList from;
    if (!s.sourceMac.isEmpty()) from.append(s.sourceMac);
    if (!s.sourceAddress.isEmpty()) from.append(s.sourceAddress);
    if (s.sourceMac.isEmpty()) from.append(Words::tr("(MAC not seen)"));
    line += Words::tr(", from %1").arg(from.join(QLatin1Char(' ')));
    // A negative port marks a raw frame that came without UDP; port 0 still counts as UDP.
    line += s.port >= 0 ? Words::tr(" to UDP port %1").arg(s.port) : Words::tr(" as EtherType 0x0842");
    if (s.passwordBytes > 0) line += Words::tr(", SecureOn password of %1 bytes").arg(s.passwordBytes);
    return line;
}

QString SummaryLine(const QString& when, const ListenSummary& s) {
    // The set is read only when it holds exactly one MAC, so an empty set is never dereferenced.
    const QString targets = s.targets.size() == 1 ? *s.targets.cbegin() : Words::tr("%1 MACs").arg(s.targets.size());
    return when + QStringLiteral(" \u2026 ") +
           Words::tr("%1 more magic packet(s) for %2, from %3 sender(s)")
               .arg(QString::number(s.packets), targets, QString::number(s.senders.size()));
}

QStringList ListenPlanLines(const ListenPlan& plan) {
    QStringList lines;
    if (plan.packetSocket) {
        lines.append(Words::tr("watching every interface: UDP to any port and EtherType 0x0842 frames"));
    } else if (!plan.udpPorts.isEmpty()) {
        QStringList ports;
        for (int port : plan.udpPorts) ports.append(QString::number(port));
        lines.append((plan.udpPorts.size() > 1 ? Words::tr("watching UDP ports %1 on every interface")
                                               : Words::tr("watching UDP port %1 on every interface"))
                         .arg(ports.join(QStringLiteral(", "))));
    } else {
        lines.append(Words::tr("watching nothing: no socket could be had"));
    }
    // Holds for both cases without a packet socket, whether some UDP ports are watched or none.
    if (!plan.packetSocket) {
        lines.append(Words::tr(
            "raw EtherType 0x0842 frames and UDP to other ports: not seen, a packet socket needs CAP_NET_RAW"));
    }
    // Refused ports are listed whichever branch ran above; two errors get a reason specific to
    // listening, the others the general errno words.
    for (const auto& [port, error] : plan.refusedPorts) {
        lines.append(Words::tr("UDP port %1: not seen, %2")
                         .arg(QString::number(port),
                              error == EACCES       ? Words::tr("ports below 1024 need CAP_NET_BIND_SERVICE")
                              : error == EADDRINUSE ? Words::tr("another program listens on it")
                                                    : ErrnoWords(error)));
    }
    return lines;
}
