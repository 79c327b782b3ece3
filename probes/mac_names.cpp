/*
 * Finds a MAC in the ethers database by the given text, then, for an IPv4 address without an
 * entry, by its reverse name; a miss gives empty text.
 */
#include "probes/mac_names.h"

#include <netinet/ether.h>

#include <QByteArray>

#include "probes/address.h"
#include "probes/bounded_call.h"

namespace {

QString EthersEntry(const QString& text) {
    if (text.isEmpty()) return QString();
    const QByteArray name = text.toLocal8Bit();
    // The lambda captures its own copy of the name, so it does not depend on this function's
    // locals.
    return RunBounded(
        [name]() {
            ether_addr found{};
            if (ether_hostton(name.constData(), &found) != 0) return QString();
            return MacText(found.ether_addr_octet, 6);
        },
        kLookupBoundMs);
}

}  // namespace

QString EthersMac(const QString& nameOrAddress) {
    QString mac = EthersEntry(nameOrAddress);
    // /etc/ethers usually names hosts; an address is also tried by its name.
    if (mac.isEmpty() && IsValidIPv4(nameOrAddress)) mac = EthersEntry(ReverseLookupName(nameOrAddress));
    return mac;
}
