// libFuzzer entry: any bytes as a frame off the server's link, cut as the
// link watch's filter cuts them.
#include <cstdint>
#include <cstring>

#include "fuzz/require.h"
#include "probes/link_watch.h"

namespace {

LinkTarget Target(bool hasMac) {
    LinkTarget target;
    const unsigned char server[4] = {198, 51, 100, 7}, source[4] = {198, 51, 100, 1};
    std::memcpy(&target.address, server, 4);
    std::memcpy(&target.source, source, 4);
    target.hasMac = hasMac;
    const unsigned char mac[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x07};
    std::memcpy(target.mac, mac, 6);
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 128) return 0;  // the filter keeps no more
    for (const bool hasMac : {true, false}) {
        const FrameFacts seen = ReadLinkFrame(data, size, Target(hasMac));
        Require(!seen.fromWokenMac || hasMac, "life without a MAC to watch for");
        Require(!seen.unprompted || seen.fromWokenMac, "unprompted from another MAC");
        Require(!(seen.arpFromServer && seen.echoReply), "ARP and an echo reply in one frame");
        Require(!seen.echoReply || size >= 14 + 20 + 8, "an echo reply shorter than its headers");
    }
    return 0;
}
