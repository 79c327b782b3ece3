#pragma once
// The ping worker: one ICMP echo per thread, its outcome written to the shared
// PingRequest. The main thread only starts workers and polls; it never waits.
// A request with repeatMs set makes a watch instead (quick mode): one thread
// and one socket that send an echo every repeatMs, never closer than that to
// the previous echo of any worker, until one is answered or `stop` is set.
#include <QString>
#include <memory>

#include "common/ping_request.h"

enum IcmpKind {
    IcmpNone = 0,
    IcmpDatagram = 1,  // unprivileged ping socket (net.ipv4.ping_group_range)
    IcmpRaw = 2,       // raw socket (CAP_NET_RAW)
};

// A datagram ICMP socket if the kernel allows one, else a raw one; -1 when
// neither can be had. `kind` tells which.
int OpenIcmpSocket(IcmpKind* kind);

// The thread routine: one echo to `request->address`, waiting at most
// `request->timeoutMs`; result >0 round trip in ms (at least 1), -1 a reply
// that did not pass or an unreachable report, -2 no reply. A watch gives the
// round trip of the first echo answered, or -2 once stopped; replies that do
// not pass and unreachable reports do not end it.
void PingWorker(PingRequest* request);

// Starts PingWorker on a detached thread; thread number from 1, or 0 (also
// for an address that is not IPv4, which no worker can ask). While a
// watch runs, a one-echo request is handed to the watch's thread instead (its
// echo takes the watch's next turn) and gets a number of its own; a second
// watch is refused.
int StartPingThread(PingRequest* request);

// True while the worker with that number has not ended; false for 0.
bool IsThreadRunning(int thread);

// Watches the server's link for signs of life of the waking host on a
// detached thread (see LifeRequest) until `stop` is set; false, and no
// thread, when the link cannot be watched (no capability, a router between).
bool StartLifeWatch(const std::shared_ptr<LifeRequest>& request);
