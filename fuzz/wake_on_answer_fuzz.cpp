// libFuzzer entry: any datagram as the ethtool family's Wake-on answer, and
// as the generic netlink controller's answer naming that family's id.
#include <QByteArray>
#include <cerrno>
#include <cstdint>

#include "fuzz/require.h"
#include "probes/wake_on.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Not copied: the parsers read libFuzzer's buffer of exactly `size`
    // bytes, where a read past the end is caught.
    const QByteArray datagram =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const uint16_t family : {uint16_t{0}, uint16_t{0x15}}) {
        const WakeOnFacts facts = ParseWakeOnAnswer(datagram, family);
        if (facts.state == WakeOnRefused) Require(facts.error > 0 && facts.error < 4096, "a refusal without an errno");
        if (facts.state == WakeOnUnknown) Require(facts.error == EBADMSG, "unknown without EBADMSG");
        if (facts.state != WakeOnKnown) Require(facts.supported == 0 && facts.active == 0, "modes without a reply");
    }
    int error = -1;
    const uint16_t family = ParseFamilyAnswer(datagram, &error);
    Require(family != 0 ? error == 0 : error > 0, "an id and an error together, or neither");
    return 0;
}
