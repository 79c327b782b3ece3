// libFuzzer entry: any datagram as rtnetlink's answer to a neighbour ask.
#include <cstdint>
#include <cstring>

#include "fuzz/require.h"
#include "probes/link_watch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t sequence = 0;
    if (size >= 12) std::memcpy(&sequence, data + 8, 4);
    for (const uint32_t asked : {sequence, sequence + 1}) {
        bool answered = false;
        const NeighbourKind kind = ParseNeighbourAnswer(data, size, asked, &answered);
        Require(kind >= NeighbourUnknown && kind <= NeighbourKnown, "a kind out of range");
        Require(answered || kind == NeighbourUnknown, "a kind from an answer to another ask");
    }
    return 0;
}
