#pragma once
// The check cycle's run-time state: one record, owned by the cycle, read by the
// completion, the prediction and the configuration handlers.
#include <QString>
#include <cstdint>

#include "common/ping_request.h"
#include "sequence/stage.h"

struct CycleState {
    Stage stage = StageAdapter;
    StepState stepState = StepFailed;
    int32_t deadline = 0;
    PingRequest pingRequest;
    int pingThread = 0;
    int32_t progress = 0;
    int32_t startTick = 0;
    QString shownRouterAddress;
    QString shownServerAddress;
    QString shownAdapterInfo;
    QString routerMac;
    QString routerName;
    QString discoveredServerMac;
    QString serverName;
    QString infoText;
    // The dotted address behind routerAddress and serverAddress: the address
    // itself, or what its host name last resolved to; "" while there is none.
    // serverTarget also tells the magic packet which way the server lies.
    QString routerTarget;
    QString serverTarget;
};
