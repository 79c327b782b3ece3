#pragma once
// What the check cycle needs from the network side, in the cycle's own words.
// startup/ adapts the real probes to it; tests script it.
#include <QString>
#include <memory>

#include "common/ip_address.h"
#include "common/mac_text.h"
#include "common/ping_request.h"
#include "probes/magic_packet.h"
#include "probes/route_lookup.h"
#include "probes/service_probe.h"

// What the adapter look found; the cycle turns it into LedAdapter and InfoAdapter.
enum AdapterAnswer {
    AdapterAnswerMatched = 1,
    AdapterAnswerNoMatch = 2,
    AdapterAnswerNoPattern = 3,
    AdapterAnswerBadPattern = 4,
};

// What the server's address is to this machine.
enum TargetRole {
    TargetElsewhere = 1,    // may be another host
    TargetThisMachine = 2,  // loopback or one of this machine's own addresses
    TargetBroadcast = 3,    // the limited broadcast or a local subnet's broadcast address
};

struct AdapterReport {
    AdapterAnswer answer = AdapterAnswerNoMatch;
    QString infoText;
};

class ProbePort {
public:
    virtual ~ProbePort() = default;
    // Starts a ping worker on `request`; gives its thread number (from 1), or 0.
    virtual int StartPingWorker(PingRequest* request) = 0;
    // True while the worker with that number has not ended; false for 0.
    virtual bool IsThreadRunning(int thread) = 0;
    // The MAC and host name of an address for the long information texts,
    // looked up off the main thread: Start queues the look-up (once per address
    // until taken; the name only when asked for); Take is true once it has
    // finished and gives what it found (the hardware address as text: it is
    // only shown, and need not be six bytes).
    virtual void StartHostLookup(const IpAddress& address, bool lookUpName) = 0;
    virtual bool TakeHostLookup(const IpAddress& address, QString* mac, QString* name) = 0;
    // One look at the machine's addresses against the adapter pattern.
    virtual AdapterReport CheckAdapter(const QString& pattern) = 0;
    // The same answer for a window that shows no text: infoText may stay
    // empty, and nothing is looked up for it.
    virtual AdapterReport MatchAdapter(const QString& pattern) { return CheckAdapter(pattern); }
    // The magic packet with the chosen port and password, and what came of it.
    virtual WakeReport SendWakePacket(const WakeRequest& request) = 0;
    // The way the kernel would send to an address.
    virtual RouteDescription DescribeRoute(const IpAddress& address) = 0;
    // Whether the named interface has a carrier; an unknown one counts as having it.
    virtual bool LinkHasCarrier(const QString& /*interfaceName*/) { return true; }
    // Watches the server's link for the waking host's signs of life until
    // the request's stop is set; false when the link cannot be watched.
    virtual bool StartLifeWatch(const std::shared_ptr<LifeRequest>& /*request*/) { return false; }
    // The MAC the neighbour table holds for an address; nothing is sent.
    virtual MacAddress NeighbourMac(const IpAddress& address) = 0;
    // One TCP connect try at a time, never blocking: Start (ending the last
    // one), then Poll between event waits until it settles; End abandons it.
    virtual ServiceAnswer StartServiceTry(const IpAddress& address, int port, int32_t boundMs) = 0;
    virtual ServiceAnswer PollServiceTry() = 0;
    virtual void EndServiceTry() = 0;
    // Whether a valid address can be another host at all.
    virtual TargetRole RoleOfTarget(const IpAddress& address) = 0;
    // Starts resolving a host name to an IPv4 address without waiting for it;
    // gives a lookup number from 1, or 0 when no lookup could start.
    virtual int StartNameLookup(const QString& name) = 0;
    // 0 while the lookup runs; 1 with the address it found, or with one that
    // is not valid when the name has none (the lookup is then forgotten); -1
    // for an unknown number.
    virtual int NameLookupAnswer(int lookup, IpAddress* address) = 0;
    // The answer is no longer wanted.
    virtual void DropNameLookup(int lookup) = 0;
    // The MAC that /etc/ethers gives for a host name or dotted address (not
    // valid when there is none).
    virtual MacAddress EthersMac(const QString& nameOrAddress) = 0;
};
