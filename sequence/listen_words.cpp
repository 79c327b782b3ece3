#include "sequence/listen_words.h"

QString SightingLine(const QString& when, const MagicSighting& s, const QList<LinkFacts>& links) {
    QString owner;
    for (const LinkFacts& link : links)
        if (!link.mac.isEmpty() && link.mac.compare(s.targetMac, Qt::CaseInsensitive) == 0) owner = link.name;
    QString line = when + QLatin1Char(' ') + (s.interfaceName.isEmpty() ? QStringLiteral("?") : s.interfaceName) +
                   QStringLiteral(": magic packet for ") + s.targetMac +
                   (owner.isEmpty() ? QStringLiteral(", for another MAC")
                                    : QStringLiteral(", for this machine (%1)").arg(owner)) +
                   QStringLiteral(", from ");
    QStringList from;
    if (!s.sourceMac.isEmpty()) from.append(s.sourceMac);
    if (!s.sourceAddress.isEmpty()) from.append(s.sourceAddress);
    if (s.sourceMac.isEmpty()) from.append(QStringLiteral("(MAC not seen)"));
    line += from.join(QLatin1Char(' '));
    line += s.port >= 0 ? QStringLiteral(" to UDP port %1").arg(s.port) : QStringLiteral(" as EtherType 0x0842");
    if (s.passwordBytes > 0) line += QStringLiteral(", SecureOn password of %1 bytes").arg(s.passwordBytes);
    return line;
}

QStringList ListenPlanLines(const ListenPlan& plan) {
    QStringList lines;
    if (plan.packetSocket) {
        lines.append(QStringLiteral("watching every interface: UDP to any port and EtherType 0x0842 frames"));
    } else if (!plan.udpPorts.isEmpty()) {
        QStringList ports;
        for (int port : plan.udpPorts) ports.append(QString::number(port));
        lines.append(QStringLiteral("watching UDP port%1 %2 on every interface")
                         .arg(plan.udpPorts.size() > 1 ? QStringLiteral("s") : QString(), ports.join(QStringLiteral(", "))));
    } else {
        lines.append(QStringLiteral("watching nothing: no socket could be had"));
    }
    lines += plan.unseen;
    return lines;
}
