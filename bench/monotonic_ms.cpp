// Prints the monotonic clock in milliseconds, the clock the test peer logs
// with, so a shell script can put its own events on the same time line.
#include <time.h>

#include <cstdio>

int main() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000LL + now.tv_nsec / 1000000);
    return 0;
}
