#pragma once
// What a run tells its views, in its own words: an LED or a text of a role
// changed, the bar moved, the packet went out, the server answered, the run
// gave up or ended, a problem was told. The cycle and the completion emit
// through RunEvents, the one place that remembers the LEDs; the status
// window, the status lines and any other view listen, so none of them works
// "server is up" back out of a gadget write.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "probes/magic_packet.h"
#include "sequence/gadgets.h"
#include "sequence/led_words.h"
#include "sequence/stage.h"

// What an LED or a text stands for. A text of the history is its LED's
// tooltip (a history file that could not be written).
enum Role {
    RoleAdapter = 0,
    RoleRouter = 1,
    RoleServer = 2,
    RoleHistory = 3,
};
constexpr int kRoles = 4;

struct LedChange {
    Role role = RoleAdapter;
    int image = LedWhite;
    int before = LedWhite;  // what it showed until now; equal to `image` when only the words changed
    GadgetWords words;      // what it says to assistive technology
};

// The class of a finished wake-up; an empty bootClass means "not classified".
struct WakeOutcome {
    QString bootClass;
    int32_t wakeTimeMs = 0;
};

struct ServerAnswer {
    int32_t rttMs = 0;
    QString mac;  // the MAC of the answer's frame; "" where the link was not watched
};

struct RunEnding {
    Stage stage = StageQuit;  // StageDone, StageQuit, StageTimedOut or StageIncurable
    WakeOutcome outcome;
};

// A view of a run. Every method has an empty default, so a view hears only
// what it shows.
class RunListener {
   public:
    virtual ~RunListener() = default;
    // Told every time the cycle sets an LED, also with its colour unchanged.
    virtual void LedChanged(const LedChange&) {}
    virtual void TextChanged(Role, const QString&) {}
    virtual void ProgressChanged(int /*value 0..1000*/) {}
    // What the bar says to assistive technology (it follows the history LED).
    virtual void ProgressWords(const GadgetWords&) {}
    virtual void PacketSent(const WakeReport&) {}
    virtual void ServerAnswered(const ServerAnswer&) {}
    // `hint`: what the sender knows of why the server never answered ("" none).
    virtual void GaveUp(const QString& /*hint*/) {}
    virtual void RunEnded(const RunEnding&) {}
    // A problem that no retry cures or that the user must see, told once.
    virtual void ProblemTold(const QString&) {}
    // False for a view that never shows a text, so work done only for one can be left undone.
    virtual bool ShowsTexts() const { return false; }
};

// The emitter: remembers the image of each LED (white before the first) and
// passes every event to its listeners in the order they were added.
class RunEvents {
   public:
    void Listen(RunListener& listener) { listeners_.push_back(&listener); }

    void ShowLed(Role role, int image, const GadgetWords& words);
    int Led(Role role) const { return leds_[role]; }
    void ShowText(Role role, const QString& text);
    void ShowProgress(int value);
    void SayProgress(const GadgetWords& words);
    void TellPacketSent(const WakeReport& report);
    void TellServerAnswered(const ServerAnswer& answer);
    void TellGaveUp(const QString& hint);
    void TellRunEnded(const RunEnding& ending);
    void TellProblem(const QString& text);
    // Whether any listener shows texts.
    bool ShowsTexts() const;

   private:
    std::vector<RunListener*> listeners_;
    std::array<int, kRoles> leds_{LedWhite, LedWhite, LedWhite, LedWhite};
};
