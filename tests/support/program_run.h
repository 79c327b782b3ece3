#pragma once
// Runs the built program (or another command) as a child process with its own
// environment and captured output, bounded in time, ended only by its PID.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline long long MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ChildProcess {
    pid_t pid = -1;
    long long startMs = 0;

    // argv[0] is looked up on PATH; `env` replaces the environment.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& outFile, const std::string& errFile) {
        startMs = MonotonicMs();
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) dup2(out, 1);
            if (err >= 0) dup2(err, 2);
            // A test run as a background job would hand these over ignored.
            signal(SIGINT, SIG_DFL);
            signal(SIGHUP, SIG_DFL);
            std::vector<char*> args, envp;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            args.push_back(nullptr);
            envp.push_back(nullptr);
            execvpe(args[0], args.data(), envp.data());
            _exit(127);
        }
        return true;
    }

    // Waits up to `timeoutMs`; on time-out sends SIGTERM, then SIGKILL. Gives the
    // exit status, or -1 when the process had to be ended.
    int Wait(long long timeoutMs, long long* endMs = nullptr) {
        if (pid <= 0) return -1;
        long long end = startMs + timeoutMs;
        int status = 0;
        while (MonotonicMs() < end) {
            pid_t got = waitpid(pid, &status, WNOHANG);
            if (got == pid) {
                if (endMs) *endMs = MonotonicMs();
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(5000);
        }
        Stop();
        return -1;
    }

    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(10000);
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    ~ChildProcess() { Stop(); }
};
