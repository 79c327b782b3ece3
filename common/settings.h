#pragma once
// The run configuration and the chosen server's wake-up statistics: one record
// each for the whole process, filled with defaults at start-up.
#include <QCoreApplication>
#include <QString>
#include <cstdint>

#include "common/ip_address.h"
#include "common/mac_text.h"

// What the address texts of the settings hold, parsed once where the texts
// are filled (the command line, the configuration fields). The checks and
// the probes take these; the texts stay what the user sees and the composer
// writes back.
struct TypedAddresses {
    IpAddress router;     // not valid: none typed, or a host name
    IpAddress server;     // the same
    MacAddress mac;       // not valid: none typed, or a name for /etc/ethers
    IpAddress broadcast;  // not valid: none typed, or no IPv4 address
};

struct Settings {
    QString adapterPattern;
    QString routerAddress;
    QString serverAddress;
    QString macAddress;
    int32_t retryMs = 500;
    int32_t lingerMs = -1000;
    int32_t pingTimeoutMs = 400;
    int32_t configMode = 0;
    int32_t slowMode = 0;
    int32_t quickMode = 0;  // probe the server continuously and react at once
    int32_t historyOn = 0;
    int32_t clearHistory = 0;
    int32_t requireAll = 0;
    int32_t borderStyle = -1;
    int32_t frontColor = -1;  // 0xBBGGRR, -1 = not set
    int32_t backColor = -1;   // 0xBBGGRR, -1 = not set
    int32_t timeoutMs = 0;    // a run gives up when the server has not answered by then; 0 = never
    int32_t exitStatus = 0;   // the exit code tells how the run ended (else always 0)
    int32_t verifyMac = 0;    // an answer from another MAC than the woken one does not count
    int32_t servicePort = 0;  // the TCP port that must accept before the server counts; 0 = none
    int32_t wakePort = -1;    // UDP port of the magic packet; -1 = 0 with CAP_NET_RAW, else 9
    QString wakePassword;     // SecureOn password as typed: a secret, never shown or reported;
                              // "@FILE" names a file that holds it
    QString wakePasswordRead;     // the password read from that file
    QString wakePasswordProblem;  // why that file cannot serve ("" when it did)
    QString broadcastAddress; // a further IPv4 destination of the magic packet; empty = none
    QString otherParameters;
    QString commandLine;
    TypedAddresses parsed;  // of routerAddress, serverAddress, macAddress, broadcastAddress
};

// Parses the address texts of `settings` into its `parsed` record; called
// whenever those texts are filled.
void ParseTypedAddresses(Settings& settings);

struct WakeStats {
    int32_t wakeCount = 0;
    int32_t warmAverageMs = 10000;
    int32_t overallAverageMs = 25000;
    int32_t coldAverageMs = 40000;
};

// The notice at the end of the titles of the window, the help viewer and the
// message box.
inline const QString kProgramNotice = QStringLiteral("wake-on-LAN and confirm");
// The notice in the user's language, for titles.
inline QString ProgramNotice() { return QCoreApplication::translate("Program", "wake-on-LAN and confirm"); }
inline const QString kProgramVersion = QStringLiteral("v1.44");
