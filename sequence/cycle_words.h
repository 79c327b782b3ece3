#pragma once
// The words for bad input and for a run that gives up: the cycle shows them
// in the information texts and reports them (headless: on standard error),
// and the start-up checks of `status` tell the same words.
#include <QString>
#include <cstdint>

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

// Information text: "no answer after 30 s".
QString NoAnswerInfo(int32_t timeoutMs);
// Report: "server 198.51.100.2: no answer after 30 s, giving up".
QString GiveUpWords(const QString& server, int32_t timeoutMs);

// Information text: "MAC 02:5E:10:00:00:02 from /etc/ethers (nas)".
QString EthersMacInfo(const QString& mac, const QString& name);
