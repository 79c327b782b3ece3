// Runs a command, stamps each line it writes to standard error with the
// monotonic clock, and records when it ended and what it used:
//   zf_bench_timed_run <log> <term after s> <kill after s> <command> [args...]
// The log gets "start <ms>", "line <ms> <text>" per line and
// "exit <ms> <status> <user us> <sys us> <voluntary switches> <max rss kB>".
// SIGTERM goes to the command after <term after s> (0: never), SIGKILL after
// <kill after s>. Standard output is dropped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void WriteLines(FILE* log, std::string& pending, const char* bytes, ssize_t count, long long at) {
    pending.append(bytes, static_cast<size_t>(count));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        std::fprintf(log, "line %lld %s\n", at, pending.substr(0, end).c_str());
    std::fflush(log);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(
            stderr,
            "usage: zf_bench_timed_run <log> <term after s> <kill after s> <command> [args...]\n");
        return 2;
    }
    FILE* log = std::fopen(argv[1], "w");
    const long long termAfter = std::atoll(argv[2]) * 1000LL;
    const long long killAfter = std::atoll(argv[3]) * 1000LL;
    int pipeFds[2];
    if (log == nullptr || pipe(pipeFds) != 0) return 2;
    const long long start = NowMs();
    std::fprintf(log, "start %lld\n", start);
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        dup2(pipeFds[1], 2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    close(pipeFds[1]);
    std::string pending;
    bool termSent = false, reading = true;
    int status = 0;
    rusage usage{};
    for (;;) {
        long long now = NowMs();
        if (termAfter > 0 && !termSent && now - start >= termAfter) {
            kill(child, SIGTERM);
            termSent = true;
        }
        if (now - start >= killAfter) kill(child, SIGKILL);
        if (reading) {
            pollfd watch{pipeFds[0], POLLIN, 0};
            if (poll(&watch, 1, 5) > 0) {
                char chunk[4096];
                ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
                if (got > 0) {
                    WriteLines(log, pending, chunk, got, NowMs());
                } else {
                    reading = false;
                }
            }
        } else {
            usleep(1000);
        }
        pid_t ended = wait4(child, &status, WNOHANG, &usage);
        if (ended == child) break;
    }
    const long long end = NowMs();
    // what the command wrote just before it ended
    for (char chunk[4096]; reading;) {
        ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
        if (got <= 0) break;
        WriteLines(log, pending, chunk, got, end);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::fprintf(log, "exit %lld %d %lld %lld %ld %ld\n", end, code,
                 usage.ru_utime.tv_sec * 1000000LL + usage.ru_utime.tv_usec,
                 usage.ru_stime.tv_sec * 1000000LL + usage.ru_stime.tv_usec, usage.ru_nvcsw,
                 usage.ru_maxrss);
    std::fclose(log);
    return 0;
}
