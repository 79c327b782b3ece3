#pragma once
// What the check cycle needs from the network side. The real implementation
// lives in probes/; tests script it.
#include <QString>

#include "probes/ping_request.h"
#include "sequence/stage.h"

class WindowPort;

class ProbePort {
public:
    virtual ~ProbePort() = default;
    // Starts a ping worker on `request`; gives its thread number (from 1), or 0.
    virtual int StartPingWorker(PingRequest* request) = 0;
    // True while the worker with that number has not ended; false for 0.
    virtual bool IsThreadRunning(int thread) = 0;
    // 1 when all 102 bytes went out. On 0, `reason` says why in plain words.
    virtual int SendMagicPacket(const QString& mac, const QString& address, int port,
                                QString* reason) = 0;
    virtual QString ArpLookupMac(const QString& address) = 0;
    virtual QString ReverseLookupName(const QString& address) = 0;
    // The adapter stage: sets LedAdapter and (when changed) InfoAdapter through
    // `window`, keeps `shownAdapterInfo`, gives StepPassed, StepFailed or StepSkipped.
    virtual StepState CheckAdapter(const QString& pattern, QString& shownAdapterInfo,
                                   WindowPort& window) = 0;
};
