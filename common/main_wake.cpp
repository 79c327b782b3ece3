#include "common/main_wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

int MainWakeDescriptor() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void WakeMainThread() {
    int fd = MainWakeDescriptor();
    uint64_t one = 1;
    if (fd >= 0 && write(fd, &one, sizeof one) < 0) {
        // the counter is full: the main thread has a wake pending anyway
    }
}

void TakeMainWakes() {
    int fd = MainWakeDescriptor();
    uint64_t count = 0;
    if (fd >= 0 && read(fd, &count, sizeof count) < 0) {
        // nothing was pending
    }
}
