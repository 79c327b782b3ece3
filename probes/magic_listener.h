#pragma once
// Watches for magic packets that reach this machine: with CAP_NET_RAW through
// one packet socket that sees every frame on every interface (UDP to any port
// and EtherType 0x0842; the keeper holds it and passes on the frames that
// carry one), else through UDP sockets on the ports it may bind.
// Reading a frame or a datagram is kept apart from the sockets for tests.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <utility>

struct MagicSighting {
    QString interfaceName;
    QString sourceMac;      // empty when not seen (UDP sockets do not show it)
    QString sourceAddress;  // IPv4 sender; empty for a raw frame
    int port = -1;          // UDP destination port; -1 for an EtherType 0x0842 frame
    QString targetMac;      // the MAC inside the packet, upper case with colons
    int passwordBytes = 0;  // SecureOn password length (4 or 6), 0 for none; never its bytes
};

// The magic packet in `payload`: six 0xFF bytes and sixteen copies of one
// MAC, anywhere in it; the 4 or 6 bytes right after form a password.
bool ReadMagicPayload(const unsigned char* payload, size_t length, MagicSighting* sighting);

// An Ethernet frame (with one VLAN tag at most) holding a magic packet as
// EtherType 0x0842 or as IPv4 UDP; fills all but the interface.
bool ReadMagicFrame(const unsigned char* frame, size_t length, MagicSighting* sighting);

struct ListenPlan {
    bool packetSocket = false;   // every frame is seen
    QList<int> udpPorts;         // ports listened on without the packet socket
    // Without the packet socket raw frames and UDP to other ports go unseen.
    QList<std::pair<int, int>> refusedPorts;  // port, errno of its bind
};

class MagicListener {
public:
    // Reads from `packetFd` (the keeper's channel for the packet socket of the
    // privileged start; it stays open), or when it is -1 opens UDP sockets on
    // `fallbackPorts`.
    MagicListener(int packetFd, const QList<int>& fallbackPorts);
    ~MagicListener();
    MagicListener(const MagicListener&) = delete;
    MagicListener& operator=(const MagicListener&) = delete;

    const ListenPlan& Plan() const { return plan_; }

    // Waits up to `waitMs` (or until `wakeFd` is readable, when >= 0) and
    // appends what arrived. Gives false when `wakeFd` became readable.
    bool Wait(int waitMs, int wakeFd, QList<MagicSighting>* arrived);

private:
    ListenPlan plan_;
    int packetFd_ = -1;
    QList<int> udpFds_;
};
