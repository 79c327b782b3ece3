#pragma once
// The wake-on-LAN magic packet: six bytes 0xFF, then the MAC address sixteen
// times (and an optional SecureOn password), sent as one UDP datagram on each
// interface chosen for the server.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "common/ip_address.h"
#include "common/mac_text.h"

constexpr int kMagicBufferBytes = 103;
constexpr int kMagicPacketBytes = 102;
// With a SecureOn password of 6 bytes after the sixteen copies.
constexpr int kWakePacketMostBytes = kMagicPacketBytes + 6;

// Fills the zeroed 103-byte buffer; the first 102 bytes are the packet: six
// bytes 0xFF, then the MAC's six bytes sixteen times.
void BuildMagicPacket(const MacAddress& mac, unsigned char buffer[kMagicBufferBytes]);

// A SecureOn password written like a MAC: 4 or 6 pairs of hex digits, with
// ":", "-" or "." between the pairs or nothing at all. Gives 1 and the bytes,
// or 0 for anything else (no bytes).
int ParseWakePassword(const QString& text, QByteArray* bytes);

// The packet with `password` (empty, 4 or 6 bytes) after the copies, in
// `packet`; gives its length (102, 106 or 108), or 0 for a password of
// another length.
int BuildWakePacket(const MacAddress& mac, const QByteArray& password,
                    unsigned char packet[kWakePacketMostBytes]);

// The interfaces a broadcast should leave through: the one that routes to
// `serverAddress` when it is an IPv4 address, else the default route's, else every
// broadcast-capable interface that is up. Only up, broadcast-capable
// interfaces are named; the list may be empty.
QStringList ChooseWakeInterfaces(const IpAddress& serverAddress);

// Sends the packet to `address`:`port` on the interfaces chosen for
// `serverAddress` (not valid: no preference); an address that is not IPv4
// fails with EAFNOSUPPORT before any socket. Port 0 goes through a raw UDP socket
// when CAP_NET_RAW is held, else as an ordinary datagram to port 9. Gives 1
// when all 102 bytes went out on at least one interface; on 0, `error` (when
// given) is the errno why not (-1: only part of it went out), else 0.
int SendMagicPacketVia(const MacAddress& mac, const IpAddress& address, int port,
                       const IpAddress& serverAddress, int* error);

struct WakeRequest {
    MacAddress mac;
    // The limited broadcast; only IPv4 goes out.
    IpAddress address = IpAddressFromIPv4(0xFFFFFFFFu);
    int port = 0;         // UDP destination; 0 needs a raw socket (CAP_NET_RAW)
    int portGiven = 0;    // 1: the user chose `port`, so a fallback is worth telling
    QByteArray password;  // empty, or the 4 or 6 bytes of ParseWakePassword
    IpAddress serverAddress;  // chooses the interface; not valid: no preference
    // Also sent here, routed by the kernel: a subnet-directed broadcast, which
    // crosses a router where the limited one does not, or the server's own
    // address for a router with a static ARP entry. Nothing typed: nowhere
    // else; typed but no IPv4 address: alsoNotIPv4.
    IpAddress alsoAddress;
};

// What became of a WakeRequest, as facts; the cycle words them. An errno
// of -1 stands for a datagram that only partly went out.
struct WakeReport {
    int sent = 0;    // 1 when the whole packet went out, by the broadcast or to alsoAddress
    int port = -1;   // the destination port used; another than asked: no raw socket
    int bytes = 0;   // UDP payload length
    int passwordRefused = 0;  // 1: the password is neither 4 nor 6 bytes; nothing was sent
    int broadcastError = 0;   // errno of the broadcast that went out on no interface
    int alsoNotIPv4 = 0;      // 1: alsoAddress is no IPv4 address; nothing was sent there
    int alsoSent = 0;         // 1 when the packet also went to alsoAddress
    int alsoError = 0;        // errno of the copy to alsoAddress that did not go out
};

// Builds and sends the packet as SendMagicPacketVia does, with the chosen
// port and password, and then to alsoAddress. `sent` is 1 when either went
// out. A password of a length other than 4 or 6 sends nothing.
WakeReport SendWakePacket(const WakeRequest& request);

// The UDP port used instead of 0 when no raw socket can be had (discard).
constexpr int kUnprivilegedWakePort = 9;
