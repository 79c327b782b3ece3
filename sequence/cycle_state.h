#pragma once
// The check cycle's run-time state: one record, owned by the cycle, read by the
// completion, the prediction and the configuration handlers.
#include <QString>
#include <cstdint>

#include "common/ping_request.h"
#include "sequence/stage.h"

// A long information text whose look-ups are still running.
struct PendingLongText {
    QString address;  // the dotted address looked up; empty: none pending
    QString shown;    // what the stage remembers as shown (a host name with its address)
    QString name;     // a typed host name, which stands instead of the reverse look-up
    int32_t rttMs = 0;
};

struct CycleState {
    Stage stage = StageAdapter;
    StepState stepState = StepFailed;
    int32_t deadline = 0;
    PingRequest pingRequest;
    int pingThread = 0;
    // Quick mode: the watch that keeps probing the server across the stages.
    PingRequest watchRequest;
    int watchThread = 0;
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
    // Why the server's address cannot be another host; it stands in the server
    // text's second line.
    QString targetProblem;
    // The server step's own words (the service port, another host answering),
    // shown in place of the server's ping text; and a second line for it.
    QString serverWords;
    QString serverNote;
    PendingLongText routerLongText;
    PendingLongText serverLongText;
};
