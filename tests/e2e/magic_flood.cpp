// Floods a host with magic packets for the listen tests:
//   magic_flood <MAC> <IPv4 to> <UDP port> <packets a second> <ms> <IPv4 from>...
// One UDP socket per source address, taken in turn, for at most `ms` (10 s
// at most) at the rate given, paced each millisecond. Prints "sent <n>" at
// the end; a packet the kernel refused to send (a full queue) is not counted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: magic_flood <MAC> <IPv4 to> <port> <per second> <ms> <IPv4 from>...\n");
        return 2;
    }
    unsigned mac[6];
    if (std::sscanf(argv[1], "%x:%x:%x:%x:%x:%x", &mac[0], &mac[1], &mac[2], &mac[3], &mac[4], &mac[5]) != 6) return 2;
    unsigned char packet[102];
    for (int i = 0; i < 6; ++i) packet[i] = 0xFF;
    for (int copy = 0; copy < 16; ++copy)
        for (int i = 0; i < 6; ++i) packet[6 + copy * 6 + i] = static_cast<unsigned char>(mac[i]);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[3])));
    if (inet_pton(AF_INET, argv[2], &to.sin_addr) != 1) return 2;
    const long long perSecond = std::atoll(argv[4]);
    long long durationMs = std::atoll(argv[5]);
    if (perSecond <= 0 || durationMs <= 0) return 2;
    if (durationMs > 10000) durationMs = 10000;
    std::vector<int> sockets;
    for (int i = 6; i < argc; ++i) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (inet_pton(AF_INET, argv[i], &from.sin_addr) != 1) return 2;
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            std::perror(argv[i]);
            return 1;
        }
        sockets.push_back(fd);
    }
    const long long start = NowMs();
    long long sent = 0, tried = 0;
    for (long long now = start; now - start < durationMs; now = NowMs()) {
        // as many as are due by now, then a short sleep
        const long long due = (now - start + 1) * perSecond / 1000;
        for (; tried < due; ++tried) {
            const int fd = sockets[static_cast<size_t>(tried) % sockets.size()];
            if (sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                static_cast<ssize_t>(sizeof packet))
                ++sent;
        }
        usleep(200);
    }
    std::printf("sent %lld\n", sent);
    return 0;
}
