#include "view/event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

EventPump::EventPump() = default;
EventPump::~EventPump() = default;

void EventPump::EndWaitsOn(int descriptor, std::function<void()> take) {
    if (descriptor < 0) return;
    auto notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this, take] {
        take();
        // Outside a wait (a help viewer's loop, a poll) nothing is lost: the
        // reader looks at what it waits for after every wait anyway.
        if (waiting_) waiting_->quit();
    });
    watches_.push_back(std::move(notifier));
}

WindowEvent EventPump::Next(int timeoutMs) {
    if (pending_.empty()) {
        if (timeoutMs > 0) {
            // Sleeps in the event loop until an event is posted or time runs out.
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            waiting_ = &loop;
            timer.start(timeoutMs);
            loop.exec();
            waiting_ = nullptr;
        } else {
            QCoreApplication::processEvents();
        }
    }
    if (pending_.empty()) return {};
    WindowEvent event = pending_.front();
    pending_.pop_front();
    return event;
}

void EventPump::Post(WindowEvent event) {
    pending_.push_back(event);
    if (waiting_) waiting_->quit();
}
