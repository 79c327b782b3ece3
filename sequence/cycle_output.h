#pragma once
// What the check cycle's steps show and tell: the LEDs, whose last image the
// cycle remembers; the router and server texts, each written only when it
// changed; and the problems, each told once.
#include <QString>
#include <functional>

#include "sequence/cycle_state.h"

class WindowPort;

// Where the steps' LEDs, texts and problems go. The run record holds what
// was shown and told, and the facts the server text adds as notices.
struct CycleOutput {
    CycleState& state;
    WindowPort& window;
    // A problem that no retry can cure or that the user must see (headless: stderr).
    const std::function<void(const QString& text)>& reportProblem;
};

// The current stage's target: the router's in the router stage, else the server's.
ProbedTarget& StageTarget(CycleState& state);
// A target's LED and information text (LedRouter, InfoRouter; LedServer, InfoServer).
int TargetLed(const ProbedTarget& target);
int TargetInfo(const ProbedTarget& target);
// "router" or "server", for the words.
QString TargetRoleWord(const ProbedTarget& target);

// Sets an LED with its words (`subject`, why it shows `image`) and remembers
// its image (LedAdapter, LedRouter, LedServer).
void ShowLed(CycleOutput& out, int gadget, int image, const QString& subject, const QString& detail);
// The stage's LED, named by its typed address and what it resolved to.
void ShowStageLed(CycleOutput& out, const ProbedTarget& target, int image, const QString& detail);
// Whether the cycle last set `image` on that LED (white before it set any).
bool LedShown(const CycleState& state, int gadget, int image);

// Router and server texts go through here, the server's with the notices
// after its own word; a text already shown is not written again.
void ShowInfo(CycleOutput& out, int gadget, const QString& lead);
// Shows the server's own word unless the server LED is green (its echo text stands).
void ShowServerNotices(CycleOutput& out);

// Each distinct problem is told once, not on every pass.
void ReportOnce(CycleOutput& out, const QString& text);
