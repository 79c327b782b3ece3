#pragma once
// The adapter stage: does this machine hold an IPv4 address that begins with
// the adapter pattern? Lists the local addresses with their MACs in
// InfoAdapter and shows the answer on LedAdapter.
#include <QString>
#include <QStringList>
#include <functional>

#include "sequence/stage.h"

class WindowPort;

constexpr int kMostListedAdapters = 20;

// Where the check gets its facts; tests hand in their own.
struct AdapterSource {
    std::function<QString()> hostName;
    std::function<QStringList()> localAddresses;  // dotted, stable order
    std::function<QString(const QString&)> macOf;
    std::function<QString(const QString&)> resolveHost;
};

// gethostname, getifaddrs, ArpLookupMac, ResolveHostAddress.
AdapterSource SystemAdapterSource();

// The machine's name, or "" when it cannot be read.
QString LocalHostName();

// IPv4 addresses of interfaces that are up and not loopback, kernel order.
QStringList LocalIPv4Addresses();

// ".*" becomes ".", then ".." becomes "." twice over: "192.168.*.*" -> "192.168.".
QString FoldAdapterPattern(const QString& pattern);

// First line "<host> <host address> <n> adapter(s)", then per address
// "\r\n<n> - <address> - <mac>".
QString AdapterInfoText(const QString& hostName, const QString& hostAddress,
                        const QStringList& addresses, const QStringList& macs);

// One pass: sets LedAdapter, writes InfoAdapter only when its text changed
// (remembered in `shownAdapterInfo`), gives StepPassed, StepFailed or StepSkipped.
StepState CheckAdapter(const QString& pattern, QString& shownAdapterInfo, WindowPort& window,
                       const AdapterSource& source);
StepState CheckAdapter(const QString& pattern, QString& shownAdapterInfo, WindowPort& window);
