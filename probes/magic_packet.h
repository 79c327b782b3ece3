#pragma once
// The wake-on-LAN magic packet: six bytes 0xFF, then the MAC address sixteen
// times, broadcast once as one UDP datagram.
#include <QString>
#include <QStringList>

constexpr int kMagicBufferBytes = 103;
constexpr int kMagicPacketBytes = 102;

// Stores the byte of each pair of hex digits in `text`, left to right, into
// `dest` (at most six bytes); gives how many were stored. Anything else, and a
// lone digit with the character after it, is skipped.
int ParseHexBytes(unsigned char* dest, const QString& text);

// Fills the zeroed 103-byte buffer; the first 102 bytes are the packet.
void BuildMagicPacket(const QString& macText, unsigned char buffer[kMagicBufferBytes]);

// The interfaces a broadcast should leave through: the one that routes to
// `serverAddress` when it is valid, else the default route's, else every
// broadcast-capable interface that is up. Only up, broadcast-capable
// interfaces are named; the list may be empty.
QStringList ChooseWakeInterfaces(const QString& serverAddress);

// Sends the packet to `addressText`:`port` on the interfaces chosen for
// `serverAddress` (empty: no preference). Port 0 goes through a raw UDP socket
// when CAP_NET_RAW is held, else as an ordinary datagram to port 9. Gives 1
// when all 102 bytes went out on at least one interface; on 0, `reason` (when
// given) says why, e.g. "magic packet not sent: network unreachable".
int SendMagicPacketVia(const QString& macText, const QString& addressText, int port,
                       const QString& serverAddress, QString* reason);

// An errno in plain words ("network unreachable").
QString ErrnoWords(int error);

// The UDP port used instead of 0 when no raw socket can be had (discard).
constexpr int kUnprivilegedWakePort = 9;
