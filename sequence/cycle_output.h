#pragma once
// What the check cycle's steps show and tell: the LEDs, whose last image the
// cycle remembers; the router and server texts, each written only when it
// changed; and the problems, each told once.
#include <QString>

#include "sequence/check_cycle.h"

// The router or the server stage: its typed address and what the cycle
// keeps for it.
struct PingStage {
    const QString& address;  // as typed: a dotted address or a host name
    int led;
    int info;
    QString& shownAddress;
    QString& mac;
    QString& name;
    QString& target;  // the dotted address that is pinged
    QString role;     // "router" or "server", for the words
};

// The current stage's targets: the router's in the router stage, else the server's.
PingStage StageTargets(CycleContext& ctx);

// Sets an LED with its words (`subject`, why it shows `image`) and remembers
// its image (LedAdapter, LedRouter, LedServer).
void ShowLed(CycleContext& ctx, int gadget, int image, const QString& subject, const QString& detail);
// The stage's LED, named by its typed address and what it resolved to.
void ShowStageLed(CycleContext& ctx, const PingStage& target, int image, const QString& detail);
// Whether the cycle last set `image` on that LED (white before it set any).
bool LedShown(const CycleState& state, int gadget, int image);

// Router and server texts go through here, the server's with the notices
// after its own word; a text already shown is not written again.
void ShowInfo(CycleContext& ctx, int gadget, const QString& lead);
// Shows the server's own word unless the server LED is green (its echo text stands).
void ShowServerNotices(CycleContext& ctx);

// Each distinct problem is told once, not on every pass.
void ReportOnce(CycleContext& ctx, const QString& text);
