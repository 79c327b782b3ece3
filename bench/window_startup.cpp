// Start-up to the first painted status window. Prints the wall-clock time of
// the first paint (CLOCK_REALTIME, ns) so a script can measure from before
// exec, and the in-process phases in milliseconds.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

#include "common/settings.h"
#include "ui/images.h"
#include "ui/status_window.h"

namespace {

int64_t Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Notes when the watched widget gets its first paint event. The stamp is taken before the widget
// handles the event, so the drawing itself is not included.
class PaintWatch : public QObject {
public:
    int64_t paintedAt = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Zero doubles as "not painted yet", which keeps later repaints from overwriting the first
        // stamp.
        if (event->type() == QEvent::Paint && paintedAt == 0) paintedAt = Now(CLOCK_MONOTONIC);
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int64_t entered = Now(CLOCK_MONOTONIC);
    // Must exist before the images and the window, as Qt needs the application object for both.
    QApplication app(argc, argv);
    const int64_t appReady = Now(CLOCK_MONOTONIC);
    LoadImages();
    Settings settings;
    settings.serverAddress = QStringLiteral("192.168.0.6");
    settings.macAddress = QStringLiteral("D0:50:99:48:E1:9D");
    settings.historyOn = 1;
    PaintWatch watch;
    StatusWindow window(settings, 0);
    // Installed before the loop below handles events, or the first paint could pass unseen.
    window.Window()->installEventFilter(&watch);
    const int64_t built = Now(CLOCK_MONOTONIC);
    // At most 500 waits of 10 ms, which is the 5 s named in the message.
    for (int i = 0; i < 500 && watch.paintedAt == 0; ++i) window.WaitEvent(10);
    if (watch.paintedAt == 0) {
        std::fprintf(stderr, "no paint within 5 s\n");
        return 1;
    }
    // Carries the monotonic stamp over to wall-clock time by subtracting the paint's age: painted
    // at 4.20 s and read at 4.25 s, it lies 0.05 s before the current real time.
    const int64_t realtime = Now(CLOCK_REALTIME) - (Now(CLOCK_MONOTONIC) - watch.paintedAt);
    std::printf("first_paint_realtime_ns %lld\n", static_cast<long long>(realtime));
    std::printf("main_to_app_ms %.2f\n", (appReady - entered) / 1e6);
    std::printf("app_to_window_built_ms %.2f\n", (built - appReady) / 1e6);
    std::printf("main_to_first_paint_ms %.2f\n", (watch.paintedAt - entered) / 1e6);
    return 0;
}
