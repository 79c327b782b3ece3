#pragma once
// The words of the magic packet: why it did not go out, and what went
// otherwise than asked.
#include <QString>

#include "probes/magic_packet.h"

// "magic packet not sent: <why>"
QString NotSentWords(const QString& why);

// A password that is not 4 or 6 pairs of hex digits written like a MAC.
QString PasswordShapeWords();

// Why `report`'s packet went nowhere ("" when it went out):
// "magic packet not sent: network unreachable".
QString WakeReasonWords(const WakeReport& report);

// What went otherwise than `request` asked, of a packet that went out ("" when
// all went as asked), parts joined by "; ": "magic packet sent to port 9: port
// 0 needs CAP_NET_RAW", "magic packet sent to 198.51.100.255 only: the
// broadcast failed, network unreachable", ...
QString WakeNoticeWords(const WakeRequest& request, const WakeReport& report);
