// libFuzzer entry: any datagram as rtnetlink's answer to a route lookup.
#include <cstdint>
#include <cstring>

#include "fuzz/require.h"
#include "probes/route_lookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The request asked is that of the first message, so that its answer is
    // read rather than skipped as a late one; then one nobody asked.
    uint32_t sequence = 0;
    if (size >= 12) std::memcpy(&sequence, data + 8, 4);
    for (const uint32_t asked : {sequence, sequence + 1}) {
        bool answered = false;
        const RouteAnswer route = ParseRouteAnswer(data, size, asked, &answered);
        Require(answered || route.found == 0, "a route found in an answer to another request");
        Require(route.found != 0 || (route.type == 0 && route.interfaceIndex == 0 && route.gateway == 0),
                "facts without a route");
    }
    return 0;
}
