#pragma once
// The probe port of the check cycle, on the real network stack.
#include <QString>

#include "sequence/probe_port.h"

class RealProbes : public ProbePort {
public:
    RealProbes() = default;
    // The magic packet leaves through the interface that reaches the server:
    // this follows the text at `serverAddress` (e.g. &settings.serverAddress)
    // at every wake, so edits in the window count at once.
    explicit RealProbes(const QString* serverAddress);

    // A fixed server address, used when no pointer was given.
    void SetServerAddress(const QString& serverAddress);

    int StartPingWorker(PingRequest* request) override;
    bool IsThreadRunning(int thread) override;
    int SendMagicPacket(const QString& mac, const QString& address, int port,
                        QString* reason) override;
    QString ArpLookupMac(const QString& address) override;
    QString ReverseLookupName(const QString& address) override;
    StepState CheckAdapter(const QString& pattern, QString& shownAdapterInfo,
                           WindowPort& window) override;

private:
    QString ServerAddress() const;

    const QString* followedServerAddress_ = nullptr;
    QString serverAddress_;
};
