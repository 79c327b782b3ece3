/*
 * Passes each probe straight to the free function that does the work; the only state added is the
 * server address, handed along with a wake.
 */
#include "probes/real_probes.h"

#include "probes/adapter_check.h"
#include "probes/address.h"
#include "probes/magic_packet.h"
#include "probes/ping_worker.h"

// Only the pointer is kept, so the string must outlive this object.
RealProbes::RealProbes(const QString* serverAddress) : followedServerAddress_(serverAddress) {}

void RealProbes::SetServerAddress(const QString& serverAddress) { serverAddress_ = serverAddress; }

QString RealProbes::ServerAddress() const {
    // A followed text wins even when empty; there is no fallback to the fixed one.
    return followedServerAddress_ != nullptr ? *followedServerAddress_ : serverAddress_;
}

int RealProbes::StartPingWorker(PingRequest* request) { return StartPingThread(request); }

// Without the leading :: the member would call itself endlessly; the same holds for ArpLookupMac,
// ReverseLookupName and CheckAdapter.
bool RealProbes::IsThreadRunning(int thread) { return ::IsThreadRunning(thread); }

int RealProbes::SendMagicPacket(const QString& mac, const QString& address, int port, QString* reason) {
    return SendMagicPacketVia(mac, address, port, ServerAddress(), reason);
}

QString RealProbes::ArpLookupMac(const QString& address) { return ::ArpLookupMac(address); }

QString RealProbes::ReverseLookupName(const QString& address) { return ::ReverseLookupName(address); }

StepState RealProbes::CheckAdapter(const QString& pattern, QString& shownAdapterInfo, WindowPort& window) {
    return ::CheckAdapter(pattern, shownAdapterInfo, window);
}
