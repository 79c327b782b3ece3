// Costs of the probes on a real stack: a veth pair between two network
// namespaces that this program makes and removes (198.51.100.0/24 only).
//   probe_bench [rounds]      (root)
#include <linux/net_tstamp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "probes/adapter_check.h"
#include "probes/address.h"
#include "probes/magic_packet.h"
#include "probes/ping_worker.h"
#include "tests/support/netns.h"
#include "tests/support/wire_tap.h"

namespace {

// The clock is a parameter because durations here use CLOCK_MONOTONIC, while BenchWake needs
// CLOCK_REALTIME. Widening tv_sec before the multiplication keeps the product in 64 bits.
int64_t NowNs(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Takes its own copy, so sorting leaves the caller's samples in measuring order. An even count
// averages the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void Report(const char* what, const std::vector<double>& values, const char* unit) {
    // Must come before the min and max below, which dereference an iterator that an empty vector
    // does not have.
    if (values.empty()) {
        std::printf("%-48s  no samples\n", what);
        return;
    }
    std::printf("%-48s  median %9.1f %s  min %9.1f  max %9.1f  (n=%zu)\n", what, Median(values), unit,
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), values.size());
}

// Microseconds that `work` takes, once per round.
template <typename Work>
std::vector<double> TimeUs(int rounds, Work work) {
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        int64_t begin = NowNs(CLOCK_MONOTONIC);
        work();
        samples.push_back(static_cast<double>(NowNs(CLOCK_MONOTONIC) - begin) / 1000.0);
    }
    return samples;
}

// Creates both namespaces, then joins them with a veth pair whose far end is created directly
// inside the peer. False as soon as one required step fails; the names are filled in either way.
bool Build(NetnsLab& lab, std::string* sender, std::string* peer) {
    *sender = lab.Add("bs");
    *peer = lab.Add("bp");
    if (sender->empty() || peer->empty()) return false;
    // Done before the link exists, so that IPv6 does not put its own neighbour discovery traffic
    // on the measured wire. The outcome does not affect the return value.
    for (const std::string* ns : {sender, peer})
        NetnsLab::Exec(*ns, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1");
    bool ok = NetnsLab::Ip(*sender, "link add zs0 address 02:00:00:00:00:01 type veth peer name zp0 "
                                    "address 02:00:00:00:00:02 netns " + *peer) &&
              NetnsLab::Ip(*sender, "addr add 198.51.100.1/24 dev zs0") &&
              NetnsLab::Ip(*peer, "addr add 198.51.100.2/24 dev zp0") &&
              NetnsLab::Ip(*sender, "link set zs0 up") && NetnsLab::Ip(*peer, "link set zp0 up") &&
              NetnsLab::Ip(*sender, "route add default via 198.51.100.2");
    // Twenty addresses in all for the adapter pass.
    for (int i = 10; ok && i < 29; ++i)
        ok = NetnsLab::Ip(*sender, "addr add 198.51.100." + std::to_string(i) + "/24 dev zs0");
    return ok;
}

// The pattern matches .1 and .10 to .28 on zs0, 1 + 19 = 20 addresses. Comparing the first two
// figures shows what host lookup adds to the pass.
void BenchAdapter(int rounds) {
    Report("adapter pass, 20 addresses (whole stage)",
           TimeUs(rounds, [&] { CheckAdapter(QStringLiteral("198.51.100.*")); }), "us");
    AdapterSource quiet = SystemAdapterSource();
    // Only the resolver is replaced, by one that returns an empty name at once; the rest of the
    // source still queries the system.
    quiet.resolveHost = [](const QString&) { return QString(); };
    Report("adapter pass, 20 addresses (without host lookup)",
           TimeUs(rounds, [&] { CheckAdapter(QStringLiteral("198.51.100.*"), quiet); }), "us");
    // Fetched outside the timed lambda, so that finding the own name is not counted as resolving
    // it.
    QString host = LocalHostName();
    Report("  of which ResolveHostAddress(own name)", TimeUs(rounds, [&] { ResolveHostAddress(host); }), "us");
}

void BenchArp(int rounds) {
    Report("ArpLookupMac, known host", TimeUs(rounds, [] { ArpLookupMac(QStringLiteral("198.51.100.2")); }),
           "us");
    Report("ArpLookupMac, own address", TimeUs(rounds, [] { ArpLookupMac(QStringLiteral("198.51.100.1")); }),
           "us");
    // Five rounds whatever the argument says: no interface in the lab holds .77, so no ARP reply
    // can ever come.
    Report("ArpLookupMac, no host on the link",
           TimeUs(5, [] { ArpLookupMac(QStringLiteral("198.51.100.77")); }), "us");
}

void BenchPing(const std::string& sender, int rounds) {
    std::vector<double> results;
    std::vector<double> observed;
    std::vector<double> startCost;
    for (int i = 0; i < rounds; ++i) {
        auto request = std::make_unique<PingRequest>();
        request->address = ParseIpAddress(QStringLiteral("198.51.100.2"));
        int64_t begin = NowNs(CLOCK_MONOTONIC);
        int thread = StartPingThread(request.get());
        startCost.push_back(static_cast<double>(NowNs(CLOCK_MONOTONIC) - begin) / 1000.0);
        while (request->result.load() == 0 && NowNs(CLOCK_MONOTONIC) - begin < 2000000000) {
        }
        observed.push_back(static_cast<double>(NowNs(CLOCK_MONOTONIC) - begin) / 1000.0);
        results.push_back(request->result.load());
        while (IsThreadRunning(thread)) usleep(100);
    }
    Report("StartPingThread, time the caller is held", startCost, "us");
    int answered = 0;
    Report("PingWorker run on the calling thread", TimeUs(rounds, [&] {
               PingRequest request;
               request.address = ParseIpAddress(QStringLiteral("198.51.100.2"));
               PingWorker(&request);
               answered += request.result.load() > 0 ? 1 : 0;
           }), "us");
    std::printf("  (%d of %d answered)\n", answered, rounds);
    Report("ping result (ms, as the cycle sees it)", results, "ms");
    Report("ping, start to result visible to the caller", observed, "us");
    std::string out = RunOutput("ip netns exec " + sender + " ping -n -q -c " + std::to_string(rounds) +
                                " -i 0.01 198.51.100.2");
    size_t at = out.find("rtt min/avg/max/mdev = ");
    if (at != std::string::npos) std::printf("iputils ping, same veth: %s", out.c_str() + at);
}

// From the SendMagicPacket call to the frame's kernel time stamp in the peer.
void BenchWake(const std::string& peer, int rounds) {
    WireTap tap(peer, "zp0");
    if (!tap.ok()) return;
    std::vector<double> delays;
    for (int i = 0; i < rounds; ++i) {
        int64_t called = NowNs(CLOCK_REALTIME);
        SendMagicPacketVia(ParseMac(QStringLiteral("D0:50:99:48:E1:9D")), ParseIpAddress(QStringLiteral("255.255.255.255")),
                           0, ParseIpAddress(QStringLiteral("198.51.100.2")), nullptr);
        int64_t seen = 0;
        for (int tries = 0; tries < 20 && seen == 0; ++tries)
            seen = tap.NextBroadcastStampNs(200);
        if (seen > 0) delays.push_back(static_cast<double>(seen - called) / 1000.0);
    }
    Report("SendMagicPacket call to frame in peer capture", delays, "us");
    Report("SendMagicPacket call, time the caller is held",
           TimeUs(rounds, [] {
               SendMagicPacketVia(ParseMac(QStringLiteral("D0:50:99:48:E1:9D")),
                                  ParseIpAddress(QStringLiteral("255.255.255.255")), 0,
                                  ParseIpAddress(QStringLiteral("198.51.100.2")), nullptr);
           }),
           "us");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    // Also catches text that is no number: atoi turns "abc" into 0, which becomes 5.
    if (rounds < 5) rounds = 5;
    if (!RunsAsRoot()) {
        std::fprintf(stderr, "probe_bench needs root (it makes network namespaces)\n");
        return 1;
    }
    NetnsLab lab;
    std::string sender;
    std::string peer;
    if (!Build(lab, &sender, &peer)) {
        std::fprintf(stderr, "could not build the namespaces\n");
        return 1;
    }
    // Declared after lab and therefore destroyed before it. Sockets and threads created from here
    // on belong to the sender's namespace, which the benchmarks below rely on.
    NetnsEnter inside(sender);
    if (!inside.ok()) return 1;
    BenchPing(sender, rounds);  // also fills the neighbour table for the ARP figures
    BenchAdapter(rounds);
    BenchArp(rounds);
    BenchWake(peer, rounds);
    return 0;
}
