// Runs a command and reports when its first standard-error line arrived,
// counted from just before the fork, and what it used:
//   zf_bench_first_line <stderr copy> <command> [args...]
// prints "first_line_us <n>", "max_rss_kb <n>" and "status <n>". Everything
// the command writes to standard error goes to <stderr copy>; its standard
// output is dropped. Run it inside the namespace, so that nothing but the
// command's own start-up lies between the fork and the exec.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

long long NowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zf_bench_first_line <stderr copy> <command> [args...]\n");
        return 2;
    }
    FILE* copy = std::fopen(argv[1], "w");
    int pipeFds[2];
    if (copy == nullptr || pipe(pipeFds) != 0) return 2;
    const long long start = NowUs();
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        dup2(pipeFds[1], 2);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    close(pipeFds[1]);
    long long firstLine = -1;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
        if (got <= 0) break;  // the command and its children closed standard error
        if (firstLine < 0 && std::memchr(chunk, '\n', static_cast<size_t>(got)) != nullptr) firstLine = NowUs() - start;
        std::fwrite(chunk, 1, static_cast<size_t>(got), copy);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::fclose(copy);
    std::printf("first_line_us %lld\nmax_rss_kb %ld\nstatus %d\n", firstLine, usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
