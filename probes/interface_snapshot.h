#pragma once
// The machine's interfaces and their addresses as getifaddrs gives them,
// shared by every caller until the kernel announces a change. A socket that
// listens to rtnetlink's link and address groups says when the list must be
// taken again, so no caller gets an older list than a call of its own would
// have given, and a pass that asks five times pays for one dump at most.
// Kept per network namespace (the calling thread's); thread-safe.
#include <QString>
#include <ifaddrs.h>
#include <memory>
#include <string>

// One getifaddrs list, freed with the last holder.
class InterfaceList {
public:
    explicit InterfaceList(ifaddrs* list) : list_(list) {}
    ~InterfaceList();
    InterfaceList(const InterfaceList&) = delete;
    InterfaceList& operator=(const InterfaceList&) = delete;
    // The first entry; nullptr for an empty list (or when getifaddrs failed).
    const ifaddrs* first() const { return list_; }

private:
    ifaddrs* list_;
};

// The interfaces as they are now; never null. Where no change can be heard
// (no /proc, no netlink socket) every call takes the list afresh.
std::shared_ptr<const InterfaceList> CurrentInterfaces();

// The kept list, or null where no change can be heard (callers with a
// cheaper way of their own then take it).
std::shared_ptr<const InterfaceList> HeardInterfaces();

// 1 when the named interface has a carrier (IFF_RUNNING), 0 when it has none,
// -1 when there is no such interface.
int InterfaceCarrier(const QString& name);

// The name of the interface with that index ("" when there is none), and
// the index of a named one (0 when there is none): if_indextoname and
// if_nametoindex, answered from the kept list where there is one.
QString InterfaceNameOf(int interfaceIndex);
unsigned InterfaceIndexOf(const QString& name);

// The Ethernet address of the interface with that index; false when there
// is no such interface or it is no Ethernet link.
bool EthernetAddressOf(int interfaceIndex, unsigned char mac[6]);

// Counts the forks this process descends from: what a process keeps open
// for itself (sockets, its thread's /proc folder) is opened anew in a child,
// which would otherwise share its parent's.
unsigned ForkGeneration();

// The network namespace of the calling thread ("net:[4026531840]"), or ""
// when it cannot be read. A socket kept for a namespace holds it alive, so
// the same text means the same namespace while the socket is open.
std::string ThreadNetworkNamespace();
