// libFuzzer entry: any bytes as a frame listen mode's packet socket reads,
// and as the payload of a datagram its UDP sockets read; and the socket
// keeper's checks of the same frames and of the magic packets it is to send.
#include <cstdint>

#include "fuzz/require.h"
#include "probes/magic_listener.h"
#include "probes/magic_packet.h"
#include "probes/socket_keeper.h"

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
    // The keeper passes on only frames it sees a magic packet in; one the
    // listener would read must be among them.
    if (inFrame) Require(FrameCarriesMagic(data, size), "the keeper drops a frame with a magic packet");
    MagicSighting datagram;
    const bool inDatagram = ReadMagicPayload(data, size, &datagram);
    Check(inDatagram, datagram, size);
    if (IsMagicPacket(data, size))
        Require(inDatagram && datagram.passwordBytes == static_cast<int>(size) - kMagicPacketBytes,
                "a packet the keeper sends that the listener reads otherwise");
    return 0;
}
