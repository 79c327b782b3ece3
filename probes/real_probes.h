#pragma once
// The probe port of the check cycle, on the real network stack.
#include <QString>

#include "sequence/probe_port.h"

class RealProbes : public ProbePort {
public:
    // The wake stage's packet leaves through the interface that reaches this
    // address (when valid); set it whenever serverAddress changes.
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
    QString serverAddress_;
};
