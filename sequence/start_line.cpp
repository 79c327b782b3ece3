#include "sequence/start_line.h"

#include <QStringList>

#include "common/mac_text.h"
#include "probes/address.h"

QString StartLine(const Settings& settings) {
    QStringList parts;
    if (IsValidMac(settings.macAddress)) {
        parts.append(QStringLiteral("waking ") + NormalisedMac(settings.macAddress));
    }
    if (IsValidIPv4(settings.serverAddress)) {
        parts.append(QStringLiteral("checking %1 every %2 ms")
                         .arg(settings.serverAddress)
                         .arg(settings.retryMs));
    } else {
        parts.append(QStringLiteral("no server to check"));
    }
    return QStringLiteral("zorbelfink: ") + parts.join(QStringLiteral(", "));
}
