#include "sequence/start_line.h"

#include <QCoreApplication>
#include <QStringList>

#include "common/mac_text.h"
#include "common/host_name.h"
#include "common/ip_address.h"
#include "sequence/cycle_words.h"
#include "sequence/quick_watch.h"

namespace {
// The words are in the user's language; addresses and MACs stay as typed.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(StartLine)
};
}  // namespace

QString StartLine(const Settings& settings, const std::function<QString(const QString&)>& ethersMac) {
    QStringList parts;
    const QString& mac = settings.macAddress;
    if (IsValidMac(mac)) {
        if (!IsNoDeviceMac(mac)) parts.append(Words::tr("waking %1").arg(NormalisedMac(mac)));
    } else if (IsValidHostName(mac)) {
        // The lookup runs only for text that is not a MAC but could be a host name. Its result
        // merely decides whether the part appears; the line shows the name as typed.
        const QString found = ethersMac(mac);
        if (IsValidMac(found) && !IsNoDeviceMac(found)) parts.append(Words::tr("waking %1").arg(mac));
    }
    if (IsValidIPv4(settings.serverAddress) || IsValidHostName(settings.serverAddress)) {
        // quick probes the server between the checks too
        parts.append(Words::tr("checking %1 every %2 ms")
                         .arg(settings.serverAddress)
                         .arg(settings.quickMode ? kQuickEchoMs : settings.retryMs));
    } else {
        parts.append(Words::tr("no server to check"));
    }
    // A timeoutMs of 0 means no limit, so nothing is added.
    if (settings.timeoutMs > 0) parts.append(Words::tr("giving up after %1").arg(SecondsText(settings.timeoutMs)));
    return QStringLiteral("zorbelfink: ") + parts.join(QStringLiteral(", "));
}
