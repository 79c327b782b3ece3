/*
 * Tells whether a local IPv4 address begins with a typed pattern, and gathers the addresses and
 * MACs to show beside the answer. CheckAdapter and MatchAdapter compare alike: the pattern is
 * folded to a plain prefix and tested against the start of each address, while its validity is
 * judged on the text as typed. Both get their facts through an AdapterSource, and the overloads
 * without one use the system's.
 */
#include "probes/adapter_check.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include "probes/address.h"
#include "probes/interface_snapshot.h"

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
    // The last byte stays zero, because gethostname need not terminate a name it had to cut.
    if (gethostname(name, sizeof name - 1) != 0) return QString();
    return QString::fromLocal8Bit(name);
}

QStringList LocalIPv4Addresses() {
    QStringList addresses;
    const std::shared_ptr<const InterfaceList> interfaces = CurrentInterfaces();
    for (const ifaddrs* entry = interfaces->first(); entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so this test must come before the
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, dotted,
                  sizeof dotted);
        addresses.append(QString::fromLatin1(dotted));
    }
    return addresses;
}

QString FoldAdapterPattern(const QString& pattern) {
    QString prefix = pattern;
    prefix.replace(QStringLiteral(".*"), QStringLiteral("."));
    // One pass does not reach the end, as replaced text is not searched again: "10.*.*.*" becomes
    // "10...", then "10..", and only the second pass gives "10.".
    prefix.replace(QStringLiteral(".."), QStringLiteral("."));
    prefix.replace(QStringLiteral(".."), QStringLiteral("."));
    return prefix;
}

int IsValidAdapterPattern(const QString& pattern) {
    if (pattern.size() < 2 || !pattern.contains(QLatin1Char('.'))) return 0;
    const QStringList parts = pattern.split(QLatin1Char('.'));
    // A trailing dot counts as an empty part: "10." has two parts, "1.2.3.4." has five and fails.
    if (parts.size() > 4) return 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String("*")) continue;
        if (part.size() > 3) return 0;
        for (QChar c : part) {
            // Only ASCII digits pass; with at most three of them toInt below cannot overflow.
            if (c.unicode() < '0' || c.unicode() > '9') return 0;
        }
        if (part.toInt() > 255) return 0;
    }
    return 1;
}

AdapterFinding CheckAdapter(const QString& pattern, const AdapterSource& source) {
    AdapterFinding finding;
    const QString prefix = FoldAdapterPattern(pattern);
    // The listing is filled whatever the pattern is, so an empty or invalid one still shows the
    // machine's addresses.
    const QString hostName = source.hostName();
    AdapterListing& listing = finding.listing;
    listing.hostName = hostName;
    QStringList& listed = listing.addresses;
    QStringList& macs = listing.macs;
    bool matched = false;
    for (const QString& address : source.localAddresses()) {
        if (address == QLatin1String("127.0.0.1")) continue;
        listed.append(address);
        macs.append(source.macOf(address));
        // Every string starts with an empty prefix, hence the extra test.
        if (!prefix.isEmpty() && address.startsWith(prefix)) matched = true;
        // Addresses past the limit are neither listed nor compared; a match there does not count.
        if (listed.size() == kMostListedAdapters) break;
    }
    listing.hostAddress = source.resolveHost(hostName);
    // The answer follows the pattern as typed, not its folded prefix.
    if (pattern.isEmpty()) {
        finding.match = AdapterPatternEmpty;
    } else if (!IsValidAdapterPattern(pattern)) {
        finding.match = AdapterPatternInvalid;
    } else {
        finding.match = matched ? AdapterMatched : AdapterNoMatch;
    }
    return finding;
}

AdapterFinding CheckAdapter(const QString& pattern) { return CheckAdapter(pattern, SystemAdapterSource()); }

AdapterMatch MatchAdapter(const QString& pattern, const AdapterSource& source) {
    // Judged first, so that a bad pattern returns before the source is asked for anything.
    if (pattern.isEmpty()) return AdapterPatternEmpty;
    if (!IsValidAdapterPattern(pattern)) return AdapterPatternInvalid;
    const QString prefix = FoldAdapterPattern(pattern);
    int listed = 0;
    // The addresses CheckAdapter lists, and only those.
    for (const QString& address : source.localAddresses()) {
        if (address == QLatin1String("127.0.0.1")) continue;
        if (!prefix.isEmpty() && address.startsWith(prefix)) return AdapterMatched;
        // Counted after the comparison, as in CheckAdapter, so the twentieth address can still
        // match.
        if (++listed == kMostListedAdapters) break;
    }
    return AdapterNoMatch;
}

AdapterMatch MatchAdapter(const QString& pattern) { return MatchAdapter(pattern, SystemAdapterSource()); }
