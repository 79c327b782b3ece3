#include "probes/adapter_check.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include "probes/address.h"
#include "ui/window_port.h"

AdapterSource SystemAdapterSource() {
    AdapterSource source;
    source.hostName = LocalHostName;
    source.localAddresses = LocalIPv4Addresses;
    source.macOf = ArpLookupMac;
    source.resolveHost = ResolveHostAddress;
    return source;
}

QString LocalHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return QString();
    return QString::fromLocal8Bit(name);
}

QStringList LocalIPv4Addresses() {
    QStringList addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return addresses;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, dotted,
                  sizeof dotted);
        addresses.append(QString::fromLatin1(dotted));
    }
    freeifaddrs(list);
    return addresses;
}

QString FoldAdapterPattern(const QString& pattern) {
    QString prefix = pattern;
    prefix.replace(QStringLiteral(".*"), QStringLiteral("."));
    prefix.replace(QStringLiteral(".."), QStringLiteral("."));
    prefix.replace(QStringLiteral(".."), QStringLiteral("."));
    return prefix;
}

QString AdapterInfoText(const QString& hostName, const QString& hostAddress,
                        const QStringList& addresses, const QStringList& macs) {
    QString text = hostName + QLatin1Char(' ') + hostAddress + QLatin1Char(' ') +
                   QString::number(addresses.size()) + QStringLiteral(" adapter(s)");
    for (int i = 0; i < addresses.size(); ++i) {
        text += QStringLiteral("\r\n") + QString::number(i + 1) + QStringLiteral(" - ") + addresses[i] +
                QStringLiteral(" - ") + (i < macs.size() ? macs[i] : QString());
    }
    return text;
}

StepState CheckAdapter(const QString& pattern, QString& shownAdapterInfo, WindowPort& window,
                       const AdapterSource& source) {
    StepState step = StepFailed;
    const QString prefix = FoldAdapterPattern(pattern);
    const QString hostName = source.hostName();
    QStringList listed;
    QStringList macs;
    for (const QString& address : source.localAddresses()) {
        if (address == QLatin1String("127.0.0.1")) continue;
        listed.append(address);
        macs.append(source.macOf(address));
        if (!prefix.isEmpty() && address.startsWith(prefix)) step = StepPassed;
        if (listed.size() == kMostListedAdapters) break;
    }
    const QString info = AdapterInfoText(hostName, source.resolveHost(hostName), listed, macs);
    if (info != shownAdapterInfo) {
        shownAdapterInfo = info;
        window.SetText(InfoAdapter, info);
    }
    // The LED follows the pattern as typed, not its folded prefix.
    if (pattern.isEmpty()) {
        window.SetLed(LedAdapter, LedWhite);
        return StepSkipped;
    }
    if (pattern.size() < 2 || !pattern.contains(QLatin1Char('.'))) {
        window.SetLed(LedAdapter, LedYellow);
        return StepSkipped;
    }
    window.SetLed(LedAdapter, step == StepPassed ? LedGreen : LedRed);
    return step;
}

StepState CheckAdapter(const QString& pattern, QString& shownAdapterInfo, WindowPort& window) {
    return CheckAdapter(pattern, shownAdapterInfo, window, SystemAdapterSource());
}
