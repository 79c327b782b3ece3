#include "probes/bounded_call.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// A resolver that hangs would otherwise collect one thread per pass.
constexpr int kMostAbandoned = 4;
std::atomic<int> runningLookups{0};

struct LookupBox {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    QString text;
    std::function<QString()> lookup;
};

void* RunLookup(void* argument) {
    // The thread owns one reference; the waiter may already have given up.
    std::shared_ptr<LookupBox> box(*static_cast<std::shared_ptr<LookupBox>*>(argument));
    delete static_cast<std::shared_ptr<LookupBox>*>(argument);
    QString text = box->lookup();
    {
        std::lock_guard<std::mutex> guard(box->lock);
        box->text = text;
        box->finished = true;
    }
    box->done.notify_all();
    runningLookups.fetch_sub(1);
    return nullptr;
}

}  // namespace

QString RunBounded(std::function<QString()> lookup, int boundMs) {
    if (runningLookups.load() >= kMostAbandoned) return QString();
    auto box = std::make_shared<LookupBox>();
    box->lookup = std::move(lookup);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* handOver = new std::shared_ptr<LookupBox>(box);
    runningLookups.fetch_add(1);
    pthread_t thread;
    int started = pthread_create(&thread, &attributes, RunLookup, handOver);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        runningLookups.fetch_sub(1);
        delete handOver;
        return QString();
    }

    std::unique_lock<std::mutex> guard(box->lock);
    box->done.wait_for(guard, std::chrono::milliseconds(boundMs), [&] { return box->finished; });
    return box->finished ? box->text : QString();
}
