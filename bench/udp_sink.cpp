// A name server that never answers: binds UDP port 53 on an address and reads
// queries without replying, for <seconds>.
//   zf_bench_udp_sink <address> <seconds>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zf_bench_udp_sink <address> <seconds>\n");
        return 2;
    }
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(53);
    if (fd < 0 || inet_pton(AF_INET, argv[1], &where.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        std::perror("zf_bench_udp_sink");
        return 2;
    }
    const time_t end = time(nullptr) + std::atol(argv[2]);
    char query[1500];
    while (time(nullptr) < end) {
        pollfd watch{fd, POLLIN, 0};
        if (poll(&watch, 1, 500) > 0) recv(fd, query, sizeof query, 0);
    }
    return 0;
}
