#include "probes/mac_names.h"

#include <netinet/ether.h>

#include <QByteArray>

#include "probes/address.h"
#include "probes/bounded_call.h"

QString EthersMac(const QString& nameOrAddress) {
    if (nameOrAddress.isEmpty()) return QString();
    const QByteArray name = nameOrAddress.toLocal8Bit();
    return RunBounded(
        [name]() {
            ether_addr found{};
            if (ether_hostton(name.constData(), &found) != 0) return QString();
            return MacText(found.ether_addr_octet, 6);
        },
        kLookupBoundMs);
}
