/*
 * Tries a TCP connection without blocking, to learn from the outcome whether a host answers on a
 * port. Starting an attempt sets its deadline and the caller then polls until the answer is no
 * longer ServiceWaiting. An open descriptor means the attempt is still running; settling closes
 * it, and no data is ever sent.
 */
#include "probes/service_probe.h"

#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "common/tick.h"

namespace {

// What a connect error says about the host.
ServiceAnswer AnswerOfError(int error) {
    switch (error) {
    case 0: return ServiceAccepted;
    case ECONNREFUSED: return ServiceRefused;
    case ETIMEDOUT: return ServiceNoAnswer;
    default: return ServiceUnreachable;  // EHOSTUNREACH, ENETUNREACH and the like
    }
}

void Settle(ServiceTry* attempt, ServiceAnswer answer) {
    if (attempt->fd >= 0) close(attempt->fd);
    attempt->fd = -1;
    attempt->answer = answer;
}

}  // namespace

int64_t ServiceClockMs() { return MonotonicClockMs(); }

ServiceAnswer StartServiceTry(ServiceTry* attempt, uint32_t address, int port, int32_t boundMs) {
    // Closes the descriptor of an attempt still running, so `fd` must be -1 or a socket this
    // attempt owns on entry.
    EndServiceTry(attempt);
    attempt->deadlineMs = ServiceClockMs() + (boundMs > 0 ? boundMs : 1);
    attempt->fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (attempt->fd < 0) {
        attempt->answer = ServiceFailed;
        return ServiceFailed;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = address;
    attempt->answer = ServiceWaiting;
    if (connect(attempt->fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
        Settle(attempt, ServiceAccepted);
    } else if (errno != EINPROGRESS && errno != EINTR) {
        Settle(attempt, AnswerOfError(errno));
    }
    return attempt->answer;
}

ServiceAnswer PollServiceTry(ServiceTry* attempt) {
    if (attempt->fd < 0) return attempt->answer;
    pollfd watch{attempt->fd, POLLOUT, 0};
    // The socket is looked at before the clock, so an answer that came in time still counts when
    // the caller polls late.
    if (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
        int error = 0;
        socklen_t length = sizeof error;
        // A writable socket may also have failed; SO_ERROR tells, with 0 for a connection made.
        if (getsockopt(attempt->fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        Settle(attempt, AnswerOfError(error));
    } else if (ServiceClockMs() > attempt->deadlineMs) {
        Settle(attempt, ServiceNoAnswer);
    }
    return attempt->answer;
}

void EndServiceTry(ServiceTry* attempt) {
    // A settled attempt keeps its answer, so ending it twice changes nothing.
    if (attempt->fd >= 0) Settle(attempt, ServiceNoAnswer);
}
