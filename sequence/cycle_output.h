#pragma once
// What the check cycle's steps show and tell, as run events: the LEDs, whose
// last image RunEvents remembers; the router and server texts, each written
// only when it changed; and the problems, each told once.
#include <QString>

#include "sequence/cycle_state.h"
#include "sequence/run_events.h"

// Where the steps' LEDs, texts and problems go. The run record holds what
// was written and told, and the facts the server text adds as notices.
struct CycleOutput {
    CycleState& state;
    RunEvents& events;
};

// The current stage's target: the router's in the router stage, else the server's.
ProbedTarget& StageTarget(CycleState& state);
// A target's LED and information text (LedRouter, InfoRouter; LedServer, InfoServer).
int TargetLed(const ProbedTarget& target);
int TargetInfo(const ProbedTarget& target);
// "router" or "server", for the words.
QString TargetRoleWord(const ProbedTarget& target);

// The role of an LED or information text of the run layout (LedServer,
// InfoServer: RoleServer).
Role RoleOf(int gadget);

// Sets an LED with its words (`subject`, why it shows `image`): LedAdapter,
// LedRouter, LedServer.
void ShowLed(CycleOutput& out, int gadget, int image, const QString& subject, const QString& detail);
// The stage's LED, named by its typed address and what it resolved to.
void ShowStageLed(CycleOutput& out, const ProbedTarget& target, int image, const QString& detail);
// Whether the cycle last set `image` on that LED (white before it set any).
bool LedShown(const CycleOutput& out, int gadget, int image);

// Router and server texts go through here, the server's with the notices
// after its own word; a text already shown is not written again.
void ShowInfo(CycleOutput& out, int gadget, const QString& lead);
// Shows the server's own word unless the server LED is green (its echo text stands).
void ShowServerNotices(CycleOutput& out);

// Each distinct problem is told once, not on every pass.
void ReportOnce(CycleOutput& out, const QString& text);

// The server stage passed: its round trip, and `replyMac`, the MAC of the
// answer's frame as the echo request holds it (0: not seen).
void TellServerAnswered(CycleOutput& out, int32_t rttMs, uint64_t replyMac);
