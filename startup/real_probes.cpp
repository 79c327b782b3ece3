/*
 * Carries out the check cycle's probe calls with the free functions of the probes folder and turns
 * their results into the port's own types. Addresses go out as text or packed IPv4 where a probe
 * wants that, and texts and match codes come back as parsed values and answers. Slow work is
 * started by one call and asked for by later ones. The object itself holds just the pointer to the
 * server's address and the one service try that start, poll, end and the destructor share.
 */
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

// The pointer is kept, not the address: the caller owns the value, which must outlive this object.
RealProbes::RealProbes(const IpAddress* serverAddress) : serverAddress_(serverAddress) {}

int RealProbes::StartPingWorker(PingRequest* request) { return StartPingThread(request); }

// The leading :: is needed here and in the methods below: without it the member would call itself
// without end.
bool RealProbes::IsThreadRunning(int thread) { return ::IsThreadRunning(thread); }

bool RealProbes::StartLifeWatch(const std::shared_ptr<LifeRequest>& request) { return ::StartLifeWatch(request); }

// The look-up thread takes dotted text; the value's own, whatever was typed.
void RealProbes::StartHostLookup(const IpAddress& address, bool lookUpName) {
    ::StartHostLookup(address.Text(), lookUpName);
}

// The key is the same Text() that StartHostLookup passed, so both calls must get the same address.
bool RealProbes::TakeHostLookup(const IpAddress& address, QString* mac, QString* name) {
    return ::TakeHostLookup(address.Text(), mac, name);
}

namespace {

AdapterAnswer AnswerOf(AdapterMatch match) {
    switch (match) {
        case AdapterMatched: return AdapterAnswerMatched;
        case AdapterNoMatch: break;
        case AdapterPatternEmpty: return AdapterAnswerNoPattern;
        case AdapterPatternInvalid: return AdapterAnswerBadPattern;
    }
    // Reached for AdapterNoMatch and for a value outside the enum.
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

// Gives the answer alone; infoText stays empty, unlike in CheckAdapter.
AdapterReport RealProbes::MatchAdapter(const QString& pattern) {
    AdapterReport report;
    report.answer = AnswerOf(::MatchAdapter(pattern));
    return report;
}

TargetRole TargetRoleOf(const IpAddress& address) {
    if (address.family != FamilyIPv4) return TargetElsewhere;
    switch (RoleOfAddress(address.PackedIPv4())) {
        case AddressThisMachine: return TargetThisMachine;
        case AddressBroadcast: return TargetBroadcast;
        case AddressElsewhere: break;
    }
    return TargetElsewhere;
}

TargetRole RealProbes::RoleOfTarget(const IpAddress& address) { return TargetRoleOf(address); }

int RealProbes::StartNameLookup(const QString& name) {
    // The name is captured by value, since the lookup may still run after this call has returned.
    return StartPolledLookup([name]() { return ResolveIPv4(name); });
}

// *address is overwritten at every poll, even while dotted is still empty, so the returned answer
// must be read first.
int RealProbes::NameLookupAnswer(int lookup, IpAddress* address) {
    QString dotted;
    const int answer = PollLookup(lookup, &dotted);
    *address = ParseIpAddress(dotted);
    return answer;
}

void RealProbes::DropNameLookup(int lookup) { DropLookup(lookup); }

MacAddress RealProbes::EthersMac(const QString& nameOrAddress) { return ParseMac(::EthersMac(nameOrAddress)); }

WakeReport RealProbes::SendWakePacket(const WakeRequest& request) {
    WakeRequest routed = request;
    // An address in the request wins; otherwise the server's is read at the moment of sending, so
    // a later change to it counts for the next packet.
    if (!routed.serverAddress.IsValid() && serverAddress_ != nullptr) routed.serverAddress = *serverAddress_;
    return ::SendWakePacket(routed);
}

RouteDescription RealProbes::DescribeRoute(const IpAddress& address) { return ::DescribeRoute(address); }

// Only 0 means no carrier; any other value passes as a link that may be used.
bool RealProbes::LinkHasCarrier(const QString& interfaceName) { return InterfaceCarrier(interfaceName) != 0; }

MacAddress RealProbes::NeighbourMac(const IpAddress& address) { return NeighbourTableMac(address); }

ServiceAnswer RealProbes::StartServiceTry(const IpAddress& address, int port, int32_t boundMs) {
    if (address.family != FamilyIPv4) return ServiceUnreachable;  // the connect socket is an IPv4 one
    return ::StartServiceTry(&serviceTry_, address.PackedIPv4(), port, boundMs);
}

ServiceAnswer RealProbes::PollServiceTry() { return ::PollServiceTry(&serviceTry_); }

void RealProbes::EndServiceTry() { ::EndServiceTry(&serviceTry_); }
