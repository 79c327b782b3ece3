#include "probes/shared_icmp.h"

#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace {

int64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A listener that does not read for a while keeps only the latest packets.
constexpr size_t kQueuedMost = 64;
// Bounds one drain, so that a flood cannot hold the lock for long.
constexpr int kDrainMost = 64;

}  // namespace

SharedIcmpSocket::SharedIcmpSocket(int fd) : fd_(fd) {}

SharedIcmpSocket::~SharedIcmpSocket() {
    if (fd_ >= 0) close(fd_);
}

void SharedIcmpSocket::Join(IcmpListener* listener) {
    std::lock_guard<std::mutex> guard(lock_);
    // What came while nobody listened answers no echo that is still waited for.
    if (listeners_.empty()) DrainLocked();
    listeners_.push_back(listener);
}

void SharedIcmpSocket::Leave(IcmpListener* listener) {
    std::lock_guard<std::mutex> guard(lock_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void SharedIcmpSocket::DrainLocked() {
    for (int i = 0; i < kDrainMost; ++i) {
        IcmpPacket packet;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t length = recvfrom(fd_, packet.bytes, sizeof packet.bytes, MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (length <= 0) continue;  // a pending error, now cleared
        packet.length = static_cast<size_t>(length);
        packet.source = from.sin_addr.s_addr;
        packet.arrivedNs = MonotonicNs();
        for (IcmpListener* listener : listeners_) {
            if (listener->queue_.size() >= kQueuedMost) listener->queue_.pop_front();
            listener->queue_.push_back(packet);
            uint64_t one = 1;
            if (write(listener->wakeFd_, &one, sizeof one) < 0) {
                // Only a full counter refuses, and that is readable already.
            }
        }
    }
}

bool SharedIcmpSocket::Take(IcmpListener* listener, IcmpPacket* packet) {
    std::lock_guard<std::mutex> guard(lock_);
    DrainLocked();
    if (listener->queue_.empty()) {
        // Every push comes under the lock and writes the counter, so it is
        // reset only while nothing waits in the queue.
        uint64_t count = 0;
        if (read(listener->wakeFd_, &count, sizeof count) < 0) {
            // EAGAIN: it was not set.
        }
        return false;
    }
    *packet = listener->queue_.front();
    listener->queue_.pop_front();
    return true;
}

IcmpListener::IcmpListener(SharedIcmpSocket* shared)
    : shared_(shared), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    shared_->Join(this);
}

IcmpListener::~IcmpListener() {
    shared_->Leave(this);
    if (wakeFd_ >= 0) close(wakeFd_);
}

int IcmpListener::Next(int waitMs, IcmpPacket* packet, int alsoFd) {
    // With its counter, a packet queued for this listener makes the wait
    // below return at once: no need to look before it.
    if (wakeFd_ < 0 && shared_->Take(this, packet)) return 1;
    pollfd watch[3] = {{shared_->fd(), POLLIN, 0}, {alsoFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // Without its counter a listener still hears the socket, only later.
    int ready = poll(watch, wakeFd_ >= 0 ? 3 : 2, waitMs);
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) return 0;
    if (shared_->Take(this, packet)) return 1;
    return (watch[1].revents & POLLIN) != 0 ? 2 : 0;
}
