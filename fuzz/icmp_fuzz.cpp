// libFuzzer entry: any bytes as what a raw ICMP socket reads (IPv4 header
// first) and as what a ping socket reads (ICMP header first), judged for one
// echo; and the socket keeper's pick of what it passes back to the workers.
#include <cstdint>
#include <cstring>

#include "fuzz/require.h"
#include "probes/echo_packet.h"
#include "probes/socket_keeper.h"

namespace {

EchoProbe Probe() {
    EchoProbe probe;
    const unsigned char server[4] = {198, 51, 100, 7};
    std::memcpy(&probe.address, server, 4);
    probe.id = 0x1234;
    probe.seq = 0xBEEF;
    PayloadFromNumber(0xABCDE, probe.payload);
    return probe;
}

bool Valid(EchoVerdict verdict) {
    return verdict == EchoUnrelated || verdict == EchoAnswered || verdict == EchoRejected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const EchoProbe probe = Probe();
    const EchoVerdict raw = JudgeRawPacket(data, size, probe);
    Require(Valid(raw), "a raw verdict out of range");
    Require(raw == EchoUnrelated || size >= 28, "a verdict on fewer bytes than two headers");
    // The keeper passes back every packet a worker would judge, or it is lost.
    const KeeperEchoRecord sent[] = {{probe.address ^ 1, probe.id, probe.seq}, {probe.address, probe.id, probe.seq}};
    if (raw != EchoUnrelated) Require(AnswersAnEcho(data, size, sent, 2), "the keeper drops a packet about our echo");
    Require(!AnswersAnEcho(data, size, sent, 0), "the keeper passes a packet when no echo is out");
    const EchoVerdict message = JudgeIcmpMessage(data, size, probe.address, probe);
    Require(Valid(message), "a verdict out of range");
    if (message == EchoAnswered)
        Require(size >= kEchoRequestBytes && std::memcmp(data + 8, probe.payload, kEchoPayloadBytes) == 0,
                "answered without our payload");
    // From anyone else, only an error report can be about our echo.
    const EchoVerdict stranger = JudgeIcmpMessage(data, size, probe.address ^ 1, probe);
    Require(stranger != EchoAnswered, "a stranger's reply taken as the answer");
    return 0;
}
