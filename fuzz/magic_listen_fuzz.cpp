// libFuzzer entry: any bytes as a frame listen mode's packet socket reads,
// and as the payload of a datagram its UDP sockets read.
#include <cstdint>

#include "fuzz/require.h"
#include "probes/magic_listener.h"
#include "probes/magic_packet.h"

namespace {

void Check(bool found, const MagicSighting& sighting, size_t size) {
    if (!found) return;
    Require(size >= static_cast<size_t>(kMagicPacketBytes), "a magic packet in fewer bytes than one");
    Require(sighting.targetMac.size() == 17, "a target MAC not of six bytes");
    Require(sighting.passwordBytes == 0 || sighting.passwordBytes == 4 || sighting.passwordBytes == 6,
            "a password of another length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MagicSighting frame;
    const bool inFrame = ReadMagicFrame(data, size, &frame);
    Check(inFrame, frame, size);
    if (inFrame) Require(frame.sourceMac.size() == 17, "a source MAC not of six bytes");
    MagicSighting datagram;
    Check(ReadMagicPayload(data, size, &datagram), datagram, size);
    return 0;
}
