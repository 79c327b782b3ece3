#include "probes/bounded_call.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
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

// A detached thread running `lookup` into a new box; nullptr when none may start.
std::shared_ptr<LookupBox> StartLookupThread(std::function<QString()> lookup) {
    if (runningLookups.load() >= kMostAbandoned) return nullptr;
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
        return nullptr;
    }
    return box;
}

// The polled lookups by number, until they are answered or dropped.
std::mutex tableLock;
std::map<int, std::shared_ptr<LookupBox>> polled;
int lastNumber = 0;

}  // namespace

QString RunBounded(std::function<QString()> lookup, int boundMs) {
    std::shared_ptr<LookupBox> box = StartLookupThread(std::move(lookup));
    if (!box) return QString();
    std::unique_lock<std::mutex> guard(box->lock);
    box->done.wait_for(guard, std::chrono::milliseconds(boundMs), [&] { return box->finished; });
    return box->finished ? box->text : QString();
}

int StartPolledLookup(std::function<QString()> lookup) {
    std::shared_ptr<LookupBox> box = StartLookupThread(std::move(lookup));
    if (!box) return 0;
    std::lock_guard<std::mutex> guard(tableLock);
    lastNumber = lastNumber == INT32_MAX ? 1 : lastNumber + 1;
    polled[lastNumber] = box;
    return lastNumber;
}

int PollLookup(int number, QString* text) {
    std::shared_ptr<LookupBox> box;
    {
        std::lock_guard<std::mutex> guard(tableLock);
        auto found = polled.find(number);
        if (found == polled.end()) return -1;
        box = found->second;
    }
    {
        std::lock_guard<std::mutex> guard(box->lock);
        if (!box->finished) return 0;
        if (text) *text = box->text;
    }
    DropLookup(number);
    return 1;
}

void DropLookup(int number) {
    std::lock_guard<std::mutex> guard(tableLock);
    polled.erase(number);
}
