#pragma once
// The check cycle's probe port on the real network stack.
#include <QString>

#include "sequence/probe_port.h"

class RealProbes : public ProbePort {
public:
    // The magic packet leaves through the interface that reaches the server:
    // this follows the address at `serverAddress` (the server's resolved
    // address in the run record, which the cycle sets before every wake) at
    // every wake.
    explicit RealProbes(const IpAddress* serverAddress);
    ~RealProbes() override { ::EndServiceTry(&serviceTry_); }

    int StartPingWorker(PingRequest* request) override;
    bool IsThreadRunning(int thread) override;
    void StartHostLookup(const IpAddress& address, bool lookUpName) override;
    bool TakeHostLookup(const IpAddress& address, QString* mac, QString* name) override;
    AdapterReport CheckAdapter(const QString& pattern) override;
    AdapterReport MatchAdapter(const QString& pattern) override;
    WakeReport SendWakePacket(const WakeRequest& request) override;
    RouteDescription DescribeRoute(const IpAddress& address) override;
    bool LinkHasCarrier(const QString& interfaceName) override;
    bool StartLifeWatch(const std::shared_ptr<LifeRequest>& request) override;
    MacAddress NeighbourMac(const IpAddress& address) override;
    ServiceAnswer StartServiceTry(const IpAddress& address, int port, int32_t boundMs) override;
    ServiceAnswer PollServiceTry() override;
    void EndServiceTry() override;
    TargetRole RoleOfTarget(const IpAddress& address) override;
    int StartNameLookup(const QString& name) override;
    int NameLookupAnswer(int lookup, IpAddress* address) override;
    void DropNameLookup(int lookup) override;
    MacAddress EthersMac(const QString& nameOrAddress) override;

private:
    const IpAddress* serverAddress_;
    ServiceTry serviceTry_;
};

// What an address is to this machine's interfaces right now; one that is
// not IPv4 is none of theirs.
TargetRole TargetRoleOf(const IpAddress& address);
