#include "sequence/start_line.h"

#include <QStringList>

#include "common/mac_text.h"
#include "probes/address.h"
#include "sequence/check_cycle.h"
#include "sequence/cycle_words.h"

QString StartLine(const Settings& settings) {
    QStringList parts;
    if (IsValidMac(settings.macAddress)) {
        parts.append(QStringLiteral("waking ") + NormalisedMac(settings.macAddress));
    } else if (IsValidHostName(settings.macAddress)) {
        parts.append(QStringLiteral("waking ") + settings.macAddress);  // its MAC comes from /etc/ethers
    }
    if (IsValidIPv4(settings.serverAddress) || IsValidHostName(settings.serverAddress)) {
        // quick probes the server between the checks too
        parts.append(QStringLiteral("checking %1 every %2 ms")
                         .arg(settings.serverAddress)
                         .arg(settings.quickMode ? kQuickEchoMs : settings.retryMs));
    } else {
        parts.append(QStringLiteral("no server to check"));
    }
    if (settings.timeoutMs > 0) parts.append(QStringLiteral("giving up after ") + SecondsText(settings.timeoutMs));
    return QStringLiteral("zorbelfink: ") + parts.join(QStringLiteral(", "));
}
