// Cost of one run's history work (load at the start, save at the end) by the
// size of the file: time per line and peak memory above the process's base.
//   history_bench [rounds [folder]]
// Each size runs in a child process of its own, so that memory the allocator
// kept from a larger file cannot hide the peak of the next one.
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "history/history_file.h"

namespace {

int64_t NowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A value in kB from /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
    }
    std::fclose(f);
    return value;
}

// Sets the peak (VmHWM) back to the current RSS.
bool ResetPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

QString Address(int i) {
    return QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
}

// A file as the program writes it: sorted by address text, one marked line.
QByteArray SortedFile(int lines) {
    std::vector<QString> addresses;
    for (int i = 0; i < lines; ++i) addresses.push_back(Address(i));
    std::sort(addresses.begin(), addresses.end());
    QByteArray bytes;
    for (int i = 0; i < lines; ++i) {
        bytes += "02/03/2024 07:05:03 , fileserver-" + QByteArray::number(i) + " , " +
                 addresses[i].toUtf8() +
                 " , 01:23:45:67:89:AB , 12 , 9850 , 24100 , 41000 , 15234 warm" +
                 (i == lines / 3 ? " *" : "") + "\r\n";
    }
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// One run's share: read the server's line, count its wake-up in, save.
int LoadAndSave(const QString& path, const QString& server) {
    WakeStats stats;
    QString name;
    HistoryStore store;
    LoadHistory(path, server, stats, name, store);
    WakeUp wake;
    wake.dateStamp = QStringLiteral("04/03/2024 08:00:00");
    wake.serverName = name;
    wake.serverAddress = server;
    wake.macAddress = QStringLiteral("01:23:45:67:89:AB");
    wake.wakeTimeMs = 15000;
    CountedWake counted;
    return SaveWakeUp(path, store, wake, counted);
}

struct Figures {
    double medianMs = -1, bestMs = -1;
    long baseKb = -1, peakAboveKb = -1;
    long long fileBytes = 0;
    int ok = 0;
};

Figures Measure(const QString& folder, int lines, int rounds) {
    Figures f;
    const QString warmPath = folder + QStringLiteral("/warm/zorbelfink.his");
    QDir().mkpath(folder + QStringLiteral("/warm"));
    WriteFile(warmPath, SortedFile(10));
    LoadAndSave(warmPath, Address(3));  // first use of the codecs and the file code

    const QString dir = folder + QStringLiteral("/n") + QString::number(lines);
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/zorbelfink.his");
    const QByteArray bytes = SortedFile(lines);
    f.fileBytes = bytes.size();
    if (!WriteFile(path, bytes)) return f;
    const QString server = Address(lines / 2);

    f.baseKb = StatusKb("VmRSS");
    if (!ResetPeak()) f.baseKb = -1;
    std::vector<double> ms;
    f.ok = 1;
    for (int round = 0; round < rounds; ++round) {
        const int64_t begin = NowNs();
        f.ok &= LoadAndSave(path, server);
        ms.push_back(static_cast<double>(NowNs() - begin) / 1e6);
    }
    if (f.baseKb >= 0) f.peakAboveKb = StatusKb("VmHWM") - f.baseKb;
    std::sort(ms.begin(), ms.end());
    f.medianMs = ms[ms.size() / 2];
    f.bestMs = ms.front();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QByteArray pattern = argc > 2 ? QByteArray(argv[2]) + "/zf-history-bench-XXXXXX"
                                  : QDir::tempPath().toUtf8() + "/zf-history-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(pattern);
    std::printf("history load + save, %d rounds per size, in %s\n", rounds, pattern.constData());
    std::printf("%8s %12s %11s %11s %10s %14s %10s\n", "lines", "file bytes", "median ms",
                "best ms", "us/line", "peak-base kB", "peak/file");
    int failed = 0;
    for (int lines : {10, 1000, 10000, 100000}) {
        int out[2];
        if (pipe(out) != 0) return 1;
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(out[0]);
            const Figures f = Measure(folder, lines, rounds);
            const ssize_t put = write(out[1], &f, sizeof f);
            _exit(put == static_cast<ssize_t>(sizeof f) ? 0 : 1);
        }
        ::close(out[1]);
        Figures f;
        const bool got = read(out[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        ::close(out[0]);
        waitpid(pid, nullptr, 0);
        if (!got || !f.ok) {
            std::printf("%8d  failed\n", lines);
            ++failed;
            continue;
        }
        std::printf(
            "%8d %12lld %11.3f %11.3f %10.3f %14ld %10.2f\n", lines, f.fileBytes, f.medianMs,
            f.bestMs, f.medianMs * 1000.0 / lines, f.peakAboveKb,
            f.peakAboveKb < 0 ? -1.0 : f.peakAboveKb * 1024.0 / static_cast<double>(f.fileBytes));
    }
    QDir(folder).removeRecursively();
    return failed ? 1 : 0;
}
