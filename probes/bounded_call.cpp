#include "probes/bounded_call.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

// A resolver that hangs keeps its helper busy; past this many busy helpers a
// lookup is refused at once instead of collecting threads.
constexpr int kMostHelpers = 4;

struct LookupBox {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    QString text;
    std::function<QString()> lookup;
};

// The helpers are started as needed and then reused: the adapter check looks
// up the host's own name on every pass. The pool is never freed, so helpers
// still blocked in a lookup at exit find it intact.
struct Pool {
    std::mutex lock;
    std::condition_variable work;
    std::deque<std::shared_ptr<LookupBox>> queue;
    int helpers = 0;
    int idle = 0;
    // The polled lookups by number, until they are answered or dropped.
    std::map<int, std::shared_ptr<LookupBox>> polled;
    int lastNumber = 0;
};

Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

void* RunHelper(void*) {
    Pool& pool = ThePool();
    std::unique_lock<std::mutex> guard(pool.lock);
    ++pool.idle;
    for (;;) {
        pool.work.wait(guard, [&] { return !pool.queue.empty(); });
        --pool.idle;
        std::shared_ptr<LookupBox> box = pool.queue.front();
        pool.queue.pop_front();
        guard.unlock();
        QString text = box->lookup();
        guard.lock();
        // Free again before the caller hears of it, so that its next lookup finds
        // this helper instead of starting another.
        ++pool.idle;
        {
            std::lock_guard<std::mutex> boxGuard(box->lock);
            box->text = text;
            box->finished = true;
            box->lookup = nullptr;
        }
        box->done.notify_all();
    }
    return nullptr;
}

// Called with the pool's lock held.
bool StartHelper(Pool& pool) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int started = pthread_create(&thread, &attributes, RunHelper, nullptr);
    pthread_attr_destroy(&attributes);
    if (started != 0) return false;
    ++pool.helpers;
    return true;
}

// Hands `lookup` to a free helper (starting one while fewer than the most
// run); nullptr when every helper is busy.
std::shared_ptr<LookupBox> StartOnHelper(Pool& pool, std::function<QString()> lookup) {
    const bool helperFree = pool.idle > static_cast<int>(pool.queue.size());
    if (!helperFree && (pool.helpers >= kMostHelpers || !StartHelper(pool))) return nullptr;
    auto box = std::make_shared<LookupBox>();
    box->lookup = std::move(lookup);
    pool.queue.push_back(box);
    pool.work.notify_one();
    return box;
}

}  // namespace

QString RunBounded(std::function<QString()> lookup, int boundMs) {
    Pool& pool = ThePool();
    std::shared_ptr<LookupBox> box;
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        box = StartOnHelper(pool, std::move(lookup));
    }
    if (!box) return QString();
    std::unique_lock<std::mutex> guard(box->lock);
    box->done.wait_for(guard, std::chrono::milliseconds(boundMs), [&] { return box->finished; });
    return box->finished ? box->text : QString();
}

int StartPolledLookup(std::function<QString()> lookup) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    std::shared_ptr<LookupBox> box = StartOnHelper(pool, std::move(lookup));
    if (!box) return 0;
    pool.lastNumber = pool.lastNumber == INT32_MAX ? 1 : pool.lastNumber + 1;
    pool.polled[pool.lastNumber] = box;
    return pool.lastNumber;
}

int PollLookup(int number, QString* text) {
    Pool& pool = ThePool();
    std::shared_ptr<LookupBox> box;
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        auto found = pool.polled.find(number);
        if (found == pool.polled.end()) return -1;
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
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.polled.erase(number);
}
