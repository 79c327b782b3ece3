#include "sequence/start_line.h"

#include <QStringList>

#include "common/mac_text.h"
#include "probes/address.h"
#include "sequence/cycle_words.h"
#include "sequence/quick_watch.h"

QString StartLine(const Settings& settings, const std::function<QString(const QString&)>& ethersMac) {
    QStringList parts;
    const QString& mac = settings.macAddress;
    if (IsValidMac(mac)) {
        if (!IsNoDeviceMac(mac)) parts.append(QStringLiteral("waking ") + NormalisedMac(mac));
    } else if (IsValidHostName(mac)) {
        const QString found = ethersMac(mac);
        if (IsValidMac(found) && !IsNoDeviceMac(found)) parts.append(QStringLiteral("waking ") + mac);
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
