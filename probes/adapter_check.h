#pragma once
// The adapter check: does this machine hold an IPv4 address that begins with
// the adapter pattern? Gives the answer and the list of local addresses with
// their MACs; the check cycle decides what the window shows.
#include <QString>
#include <QStringList>
#include <functional>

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

// What the window lists of this machine: its name and address, and its
// first kMostListedAdapters addresses (not 127.0.0.1) with their MACs.
struct AdapterListing {
    QString hostName;     // "" when it cannot be read
    QString hostAddress;  // the name resolved; "" when it does not
    QStringList addresses;
    QStringList macs;  // one per address; "" when not known
};

// 1 when `pattern` can match an address: at least two characters with a dot,
// at most four dot-separated parts, each empty, "*" or a number up to 255
// ("192.168.*.*", "10.", "192.16"); else 0 ("1", "192", "300.*", "a.b").
int IsValidAdapterPattern(const QString& pattern);

enum AdapterMatch {
    AdapterMatched = 1,        // an address begins with the pattern
    AdapterNoMatch = 2,        // the pattern is valid; no address begins with it
    AdapterPatternEmpty = 3,   // no pattern given
    AdapterPatternInvalid = 4, // not IsValidAdapterPattern
};

struct AdapterFinding {
    AdapterMatch match = AdapterNoMatch;
    AdapterListing listing;
};

// One look at the machine's addresses against `pattern`.
AdapterFinding CheckAdapter(const QString& pattern, const AdapterSource& source);
AdapterFinding CheckAdapter(const QString& pattern);

// CheckAdapter's answer alone, for where no listing is shown: no MAC and no
// name is looked up, and without a valid pattern no address either.
AdapterMatch MatchAdapter(const QString& pattern, const AdapterSource& source);
AdapterMatch MatchAdapter(const QString& pattern);
