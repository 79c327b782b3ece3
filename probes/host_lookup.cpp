#include "probes/host_lookup.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "probes/address.h"

namespace {

struct Lookup {
    QString address;
    bool lookUpName = true;
    bool finished = false;
    QString mac;
    QString name;
};

// Results nobody takes (an address edited away) are dropped oldest first.
constexpr size_t kMostKept = 8;

// Never freed: the thread may still be inside a lookup when the program ends.
struct Lookups {
    std::mutex lock;
    std::condition_variable work;
    std::deque<Lookup> list;
    bool threadStarted = false;
};

Lookups& TheLookups() {
    static Lookups* lookups = new Lookups;
    return *lookups;
}

// The first unfinished entry, or nullptr.
Lookup* NextQueued(Lookups& all) {
    for (Lookup& l : all.list)
        if (!l.finished) return &l;
    return nullptr;
}

void* RunLookups(void*) {
    Lookups& all = TheLookups();
    std::unique_lock<std::mutex> guard(all.lock);
    for (;;) {
        all.work.wait(guard, [&] { return NextQueued(all) != nullptr; });
        const QString address = NextQueued(all)->address;
        const bool lookUpName = NextQueued(all)->lookUpName;
        guard.unlock();
        QString mac = ArpLookupMac(address);
        QString name = lookUpName ? ReverseLookupName(address) : QString();
        guard.lock();
        // Entries before it may have been dropped meanwhile; find it again.
        for (Lookup& l : all.list) {
            if (l.finished || l.address != address) continue;
            l.mac = mac;
            l.name = name;
            l.finished = true;
            break;
        }
    }
    return nullptr;
}

// Called with the lock held.
bool EnsureThread(Lookups& all) {
    if (all.threadStarted) return true;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    all.threadStarted = pthread_create(&thread, &attributes, RunLookups, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    return all.threadStarted;
}

}  // namespace

void StartHostLookup(const QString& address, bool lookUpName) {
    Lookups& all = TheLookups();
    std::lock_guard<std::mutex> guard(all.lock);
    for (const Lookup& l : all.list)
        if (l.address == address) return;
    if (!EnsureThread(all)) {
        // No thread: a finished empty answer, so the text still shows.
        all.list.push_back(Lookup{address, lookUpName, true, QString(), QString()});
    } else {
        all.list.push_back(Lookup{address, lookUpName, false, QString(), QString()});
    }
    while (all.list.size() > kMostKept) {
        auto oldest = all.list.begin();
        while (oldest != all.list.end() && !oldest->finished) ++oldest;
        if (oldest == all.list.end()) break;
        all.list.erase(oldest);
    }
    all.work.notify_one();
}

bool TakeHostLookup(const QString& address, QString* mac, QString* name) {
    Lookups& all = TheLookups();
    std::lock_guard<std::mutex> guard(all.lock);
    for (auto l = all.list.begin(); l != all.list.end(); ++l) {
        if (l->address != address) continue;
        if (!l->finished) return false;
        *mac = l->mac;
        *name = l->name;
        all.list.erase(l);
        return true;
    }
    return false;
}
