#pragma once
// The check cycle's probe port on the real network stack.
#include <QString>

#include "sequence/probe_port.h"

class RealProbes : public ProbePort {
public:
    // The magic packet leaves through the interface that reaches the server:
    // this follows the dotted address at `serverAddress` (the cycle's
    // serverTarget, which it sets before every wake) at every wake.
    explicit RealProbes(const QString* serverAddress);
    ~RealProbes() override { ::EndServiceTry(&serviceTry_); }

    int StartPingWorker(PingRequest* request) override;
    bool IsThreadRunning(int thread) override;
    void StartHostLookup(const QString& address, bool lookUpName) override;
    bool TakeHostLookup(const QString& address, QString* mac, QString* name) override;
    AdapterReport CheckAdapter(const QString& pattern) override;
    AdapterReport MatchAdapter(const QString& pattern) override;
    WakeReport SendWakePacket(const WakeRequest& request) override;
    RouteDescription DescribeRoute(const QString& address) override;
    bool LinkHasCarrier(const QString& interfaceName) override;
    bool StartLifeWatch(const std::shared_ptr<LifeRequest>& request) override;
    QString NeighbourMac(const QString& address) override;
    ServiceAnswer StartServiceTry(const QString& address, int port, int32_t boundMs) override;
    ServiceAnswer PollServiceTry() override;
    void EndServiceTry() override;
    TargetRole RoleOfTarget(const QString& address) override;
    int StartNameLookup(const QString& name) override;
    int NameLookupAnswer(int lookup, QString* address) override;
    void DropNameLookup(int lookup) override;
    QString EthersMac(const QString& nameOrAddress) override;

private:
    const QString* serverAddress_;
    ServiceTry serviceTry_;
};

// What a dotted IPv4 address is to this machine's interfaces right now.
TargetRole TargetRoleOf(const QString& address);
