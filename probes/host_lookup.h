#pragma once
// The MAC and host name of an address, looked up on a thread of their own, so
// that a slow neighbour table or a resolver that does not answer never holds
// the main thread. One look-up thread, started on first use and reused.
#include <QString>

// Queues a look-up of `address` (dotted text), unless one for the same address
// is queued, running, or finished and not yet taken. The reverse name look-up
// is made only with `lookUpName` (a typed host name needs none).
void StartHostLookup(const QString& address, bool lookUpName = true);

// True once the look-up of `address` has finished: gives ArpLookupMac and
// ReverseLookupName of it (empty text for nothing found, or not looked up)
// and forgets it.
bool TakeHostLookup(const QString& address, QString* mac, QString* name);
