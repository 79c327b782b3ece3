#include "startup/real_probes.h"

#include "probes/adapter_check.h"
#include "probes/address.h"
#include "probes/address_role.h"
#include "probes/bounded_call.h"
#include "probes/mac_names.h"
#include "probes/host_lookup.h"
#include "probes/interface_snapshot.h"
#include "probes/magic_packet.h"
#include "probes/ping_worker.h"
#include "sequence/cycle_words.h"
#include "probes/route_lookup.h"
#include "probes/service_probe.h"

RealProbes::RealProbes(const QString* serverAddress) : serverAddress_(serverAddress) {}

int RealProbes::StartPingWorker(PingRequest* request) { return StartPingThread(request); }

bool RealProbes::IsThreadRunning(int thread) { return ::IsThreadRunning(thread); }

bool RealProbes::StartLifeWatch(const std::shared_ptr<LifeRequest>& request) { return ::StartLifeWatch(request); }

void RealProbes::StartHostLookup(const QString& address, bool lookUpName) {
    ::StartHostLookup(address, lookUpName);
}

bool RealProbes::TakeHostLookup(const QString& address, QString* mac, QString* name) {
    return ::TakeHostLookup(address, mac, name);
}

namespace {

AdapterAnswer AnswerOf(AdapterMatch match) {
    switch (match) {
        case AdapterMatched: return AdapterAnswerMatched;
        case AdapterNoMatch: break;
        case AdapterPatternEmpty: return AdapterAnswerNoPattern;
        case AdapterPatternInvalid: return AdapterAnswerBadPattern;
    }
    return AdapterAnswerNoMatch;
}

}  // namespace

AdapterReport RealProbes::CheckAdapter(const QString& pattern) {
    const AdapterFinding finding = ::CheckAdapter(pattern);
    AdapterReport report;
    report.infoText = AdapterInfoText(finding.listing);
    report.answer = AnswerOf(finding.match);
    return report;
}

AdapterReport RealProbes::MatchAdapter(const QString& pattern) {
    AdapterReport report;
    report.answer = AnswerOf(::MatchAdapter(pattern));
    return report;
}

TargetRole TargetRoleOf(const QString& address) {
    switch (RoleOfAddress(PackIPv4(address))) {
        case AddressThisMachine: return TargetThisMachine;
        case AddressBroadcast: return TargetBroadcast;
        case AddressElsewhere: break;
    }
    return TargetElsewhere;
}

TargetRole RealProbes::RoleOfTarget(const QString& address) { return TargetRoleOf(address); }

int RealProbes::StartNameLookup(const QString& name) {
    return StartPolledLookup([name]() { return ResolveIPv4(name); });
}

int RealProbes::NameLookupAnswer(int lookup, QString* address) { return PollLookup(lookup, address); }

void RealProbes::DropNameLookup(int lookup) { DropLookup(lookup); }

QString RealProbes::EthersMac(const QString& nameOrAddress) { return ::EthersMac(nameOrAddress); }

WakeReport RealProbes::SendWakePacket(const WakeRequest& request) {
    WakeRequest routed = request;
    if (routed.serverAddress.isEmpty() && serverAddress_ != nullptr) routed.serverAddress = *serverAddress_;
    return ::SendWakePacket(routed);
}

RouteDescription RealProbes::DescribeRoute(const QString& address) { return ::DescribeRoute(address); }

bool RealProbes::LinkHasCarrier(const QString& interfaceName) { return InterfaceCarrier(interfaceName) != 0; }

QString RealProbes::NeighbourMac(const QString& address) { return NeighbourTableMac(address); }

ServiceAnswer RealProbes::StartServiceTry(const QString& address, int port, int32_t boundMs) {
    return ::StartServiceTry(&serviceTry_, PackIPv4(address), port, boundMs);
}

ServiceAnswer RealProbes::PollServiceTry() { return ::PollServiceTry(&serviceTry_); }

void RealProbes::EndServiceTry() { ::EndServiceTry(&serviceTry_); }
