#pragma once
// The words of the check cycle: the ping texts, and the words for bad input,
// for the server step's checks and for a run that gives up. The cycle shows
// them in the information texts and reports them (headless: on standard
// error), and the start-up checks of `status` tell the same words.
#include <QString>
#include <cstdint>

#include "probes/adapter_check.h"
#include "probes/route_lookup.h"
#include "probes/service_probe.h"
#include "sequence/probe_port.h"

// The long text of a passed ping: "nas 198.51.100.2 ping 3\r\n1 - 198.51.100.2 - <mac>".
QString LongPingText(const QString& name, const QString& address, int32_t rttMs, const QString& mac);
// "ping 3"
QString ShortPingText(int32_t rttMs);
// The short text of a target given by name: "nas 198.51.100.2 ping 3".
QString NamedShortPingText(const QString& name, const QString& address, int32_t rttMs);

// Why a server at `address` cannot be the host to wake ("" when it may be).
QString TargetProblemText(const QString& address, TargetRole role);
// Why no magic packet goes out for `mac` ("" when it is a device's MAC
// address); a host name is one that /etc/ethers did not know.
QString MacProblemText(const QString& mac);

// A typed value in single quotes, its control characters escaped.
QString QuotedValue(const QString& text);

// A duration in seconds: "30 s", "1.5 s", "0.25 s".
QString SecondsText(int32_t ms);

// "no server given: nothing to wait for"
QString NoServerWords();

// Report: "server 'nas!': not an IPv4 address or host name".
QString BadAddressWords(const QString& role, const QString& text);
// Information text: "'nas!' is not an IPv4 address or host name".
QString BadAddressInfo(const QString& text);

// "adapter pattern '300.*' is not valid"
QString BadPatternWords(const QString& pattern);

// Report: "server 'nas.local': cannot resolve".
QString UnresolvedWords(const QString& role, const QString& name);
// Information text: "cannot resolve nas.local".
QString UnresolvedInfo(const QString& name);

// An adapter LED's reason: "an address matches 192.168.*.*", "no local address matches 192.168.*.*".
QString AdapterMatchWords(const QString& pattern);
QString NoAdapterMatchWords(const QString& pattern);

// A red router or server LED's reason: "no answer within 0.5 s".
QString NoAnswerWithinWords(int32_t retryMs);

// The adapter LED's text: first line "<host> <host address> <n> adapter(s)",
// then per address "\r\n<n> - <address> - <mac>".
QString AdapterInfoText(const AdapterListing& listing);

// What to tell the user, once, when a ping worker found no ICMP socket.
QString IcmpUnavailableAdvice();

// Information text: "no answer after 30 s".
QString NoAnswerInfo(int32_t timeoutMs);
// Report: "server 198.51.100.2: no answer after 30 s, giving up".
QString GiveUpWords(const QString& server, int32_t timeoutMs);

// Information text: "MAC 02:5E:10:00:00:02 from /etc/ethers (nas)".
QString EthersMacInfo(const QString& mac, const QString& name);

// "198.51.100.2 answers from 02:5A:46:4B:00:07, not the woken
// 02:5A:46:4B:00:02: another host has this address?"
QString OtherHostWords(const QString& address, const QString& answeredMac, const QString& wokenMac);

// With `verify`: "198.51.100.2 answers ARP from 02:5A:46:4B:00:07, not the
// woken 02:5A:46:4B:00:02: echoes still go to the woken MAC".
QString OtherArpWords(const QString& address, const QString& arpMac, const QString& wokenMac);

// Said once when the server is reached through a gateway, and the server
// text's line for it: "MAC not checked: behind the router 198.51.100.254".
QString MacUncheckedWords(const QString& address, const QString& gateway);
QString MacUncheckedInfo(const QString& gateway);

// A run that gives up on a host that answered but did not count:
// "server 198.51.100.2: port 445 refused, giving up after 30 s".
QString GiveUpWhyWords(const QString& server, int32_t timeoutMs, const QString& why);
// Its information text: "port 445 refused; gave up after 30 s".
QString GaveUpWhyInfo(const QString& why, int32_t timeoutMs);

// A note about the server, told once: "server 198.51.100.2: <note>".
QString ServerNoteWords(const QString& server, const QString& note);

// Why a host that answered does not count: "another host answers at this
// address (02:5A:46:4B:00:07)", "port 445 refused", "no answer on port 445".
QString OtherHostFailure(const QString& answeredMac);
QString PortRefusedWords(int port);
QString NoAnswerOnPortWords(int port);

// The echo and the port together: "ping 1 ms, waiting for port 445",
// "ping 1 ms, port 445 refused", "no ping answer, port 445 open", ...
QString ServiceWords(int32_t rttMs, int port, ServiceAnswer answer);

// "to 198.51.100.2 via eth0, from 198.51.100.1" (", gateway ..." behind a
// router), "198.51.100.1 is this machine", "no route to 198.51.100.2"; ""
// for an address that is not valid.
QString RouteWords(const QString& address, const RouteDescription& route);
