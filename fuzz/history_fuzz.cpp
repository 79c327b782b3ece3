// libFuzzer entry: any bytes as a history file must load, save and read back
// to the same store (see history_round_trip.h).
#include <stdlib.h>

#include <QDir>
#include <cstdint>
#include <cstdio>

#include "fuzz/history_round_trip.h"

namespace {

// One folder per fuzzing process, on tmpfs where there is one, so the file
// operations stay fast.
QString WorkFolder() {
    static QString folder;
    if (folder.isEmpty()) {
        QByteArray base = QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : "/tmp";
        QByteArray pattern = base + "/zf-history-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) abort();
        folder = QString::fromLocal8Bit(pattern);
        atexit([] { QDir(folder).removeRecursively(); });
    }
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString why = CheckHistoryRoundTrip(input, WorkFolder());
    if (!why.isEmpty()) {
        fprintf(stderr, "history round trip: %s\n", qPrintable(why));
        abort();
    }
    return 0;
}
