#include "probes/shared_icmp.h"

#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "probes/socket_keeper.h"

namespace {

// A listener that does not read for a while keeps only the latest packets.
constexpr size_t kQueuedMost = 64;
// Bounds one drain, so that a flood cannot hold the lock for long.
constexpr int kDrainMost = 64;

}  // namespace

SharedIcmpSocket::SharedIcmpSocket(int fd) : fd_(fd) {}

SharedIcmpSocket::~SharedIcmpSocket() = default;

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
        KeeperArrival head;
        iovec parts[2] = {{&head, sizeof head}, {packet.bytes, sizeof packet.bytes}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = 2;
        const ssize_t length = recvmsg(fd_, &message, MSG_DONTWAIT);
        // Nothing more, or the keeper is gone (the wait then tells).
        if (length <= 0) return;
        if (length < static_cast<ssize_t>(sizeof head + 20)) continue;
        packet.length = static_cast<size_t>(length) - sizeof head;
        std::memcpy(&packet.source, packet.bytes + 12, sizeof packet.source);
        packet.arrivedNs = head.arrivedNs;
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

int IcmpListener::Next(int64_t waitNs, IcmpPacket* packet, int alsoFd) {
    // With its counter, a packet queued for this listener makes the wait
    // below return at once: no need to look before it.
    if (wakeFd_ < 0 && shared_->Take(this, packet)) return 1;
    pollfd watch[3] = {{shared_->fd(), POLLIN, 0}, {alsoFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // Without its counter a listener still hears the socket, only later.
    // To the nanosecond: the watch's turns keep their moments.
    const timespec wait = waitNs <= 0 ? timespec{0, 0}
                                      : timespec{static_cast<time_t>(waitNs / 1000000000),
                                                 static_cast<long>(waitNs % 1000000000)};
    int ready = ppoll(watch, wakeFd_ >= 0 ? 3 : 2, &wait, nullptr);
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) return 0;
    if (shared_->Take(this, packet)) return 1;
    if ((watch[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;  // the keeper is gone
    return (watch[1].revents & POLLIN) != 0 ? 2 : 0;
}
