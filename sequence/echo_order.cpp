/*
 * Fills a ping request from an order and starts a worker on it.
 */
#include "sequence/echo_order.h"

#include "sequence/probe_port.h"

int StartEchoWorker(ProbePort& probes, PingRequest& request, const EchoOrder& order) {
    request.address = order.address;
    request.mac = order.mac;
    request.timeoutMs = order.timeoutMs;
    request.repeatMs = order.repeatMs;
    request.wakeMain = order.wakeMain ? 1 : 0;
    // Clears stop and result, so a reused request does not start with old values.
    request.stop.store(0);
    request.result.store(0, std::memory_order_release);
    return probes.StartPingWorker(&request);
}
