#pragma once
// The main thread's wait for the next window event, shared by the status
// window and the headless view. It runs Qt's event loop (a QCoreApplication is
// enough), keeps the events that the widgets post, and ends a wait at once when
// a watched descriptor (stop signals, workers' wakes) becomes readable, so no
// wait is cut into slices.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "sequence/gadgets.h"

class QEventLoop;
class QSocketNotifier;

class EventPump {
   public:
    EventPump();
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // Runs Qt's event loop until an event is posted or `timeoutMs` has passed
    // (EventNone). Events that arrive together are kept and returned one per
    // call, oldest first. 0 or less only polls.
    WindowEvent Next(int timeoutMs);

    // Queues an event for Next and ends a running wait. Main thread only.
    void Post(WindowEvent event);

    // A running or the next wait also ends (with EventNone, unless an event is
    // queued) when `descriptor` becomes readable; `take` then runs on the main
    // thread and must read what made it readable.
    void EndWaitsOn(int descriptor, std::function<void()> take);

   private:
    std::deque<WindowEvent> pending_;
    QEventLoop* waiting_ = nullptr;  // the loop of a running wait
    std::vector<std::unique_ptr<QSocketNotifier>> watches_;
};
