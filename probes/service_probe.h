#pragma once
// One TCP connect to a service port: does the host accept connections yet?
// Everything is non-blocking, so the main thread starts a try and then only
// looks at it between event waits; a try never outlives its bound.
#include <cstdint>

enum ServiceAnswer {
    ServiceWaiting = 0,      // no answer yet and the bound has not passed
    ServiceAccepted = 1,     // the handshake completed: something listens
    ServiceRefused = 2,      // a reset came back: the host is up, the port is closed
    ServiceNoAnswer = 3,     // the bound passed without an answer
    ServiceUnreachable = 4,  // no route, or an ICMP error about the connect
    ServiceFailed = 5,       // no socket could be had
};

struct ServiceTry {
    int fd = -1;
    int64_t deadlineMs = 0;  // monotonic
    ServiceAnswer answer = ServiceNoAnswer;
};

// Starts a connect to `address` (network byte order) : `port` that counts as
// unanswered once `boundMs` have passed. Gives ServiceWaiting, or the answer
// when the kernel knows it at once (a refusal on this machine, no route).
ServiceAnswer StartServiceTry(ServiceTry* attempt, uint32_t address, int port, int32_t boundMs);

// Looks, without waiting, whether the answer has come or the bound passed.
// Once the answer is known the socket is closed and the answer stays.
ServiceAnswer PollServiceTry(ServiceTry* attempt);

// Closes a try that is still waiting; its answer becomes ServiceNoAnswer.
void EndServiceTry(ServiceTry* attempt);

// Monotonic milliseconds, the clock of `deadlineMs`.
int64_t ServiceClockMs();
