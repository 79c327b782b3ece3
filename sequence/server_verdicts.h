#pragma once
// The rules by which the server step judges an answer beyond the echo: the
// MAC that answered at the server's address against the woken one, and the
// service port's TCP answer. Pure decisions; server_step applies them.
#include <QString>
#include <cstdint>

#include "probes/service_probe.h"
#include "sequence/stage.h"

// 1 when both texts hold the same six hex pairs (separators and case aside).
int SameMac(const QString& first, const QString& second);

struct ServiceVerdict {
    StepState state = StepPending;
    int led = -1;  // the LED image to show, -1 for no change
};

// The server step with a service port: it passes only on an accepted
// connection. A refusal (or an echo without the port) means the host is up
// and its service is not: yellow. At the deadline a step still waiting fails,
// yellow when the host showed it is up, else red.
ServiceVerdict JudgeService(int32_t rttMs, ServiceAnswer answer, bool deadlinePassed);

// Whether a try that has settled without acceptance is started again before
// the deadline: a refusal or an error may clear up within the stage.
bool RetryService(ServiceAnswer answer);
