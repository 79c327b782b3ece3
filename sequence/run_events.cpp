/*
 * Passes each event of a run to the listeners, one after another within the call, so a slow
 * listener holds up the caller. The listeners are held as plain pointers and not owned: each must
 * outlive the events sent to it. Only the LED images are remembered.
 */
#include "sequence/run_events.h"

void RunEvents::ShowLed(Role role, int image, const GadgetWords& words) {
    // Built before the stored image is overwritten, so going from white to green reports white as
    // `before`. Storing comes ahead of the loop, so a listener that calls Led sees the new image.
    const LedChange change{role, image, leds_[role], words};
    leds_[role] = image;
    for (RunListener* l : listeners_) l->LedChanged(change);
}

void RunEvents::ShowText(Role role, const QString& text) {
    for (RunListener* l : listeners_) l->TextChanged(role, text);
}

void RunEvents::ShowProgress(int value) {
    for (RunListener* l : listeners_) l->ProgressChanged(value);
}

void RunEvents::SayProgress(const GadgetWords& words) {
    for (RunListener* l : listeners_) l->ProgressWords(words);
}

void RunEvents::TellPacketSent(const WakeReport& report) {
    for (RunListener* l : listeners_) l->PacketSent(report);
}

void RunEvents::TellServerAnswered(const ServerAnswer& answer) {
    for (RunListener* l : listeners_) l->ServerAnswered(answer);
}

void RunEvents::TellGaveUp(const QString& hint) {
    for (RunListener* l : listeners_) l->GaveUp(hint);
}

void RunEvents::TellRunEnded(const RunEnding& ending) {
    for (RunListener* l : listeners_) l->RunEnded(ending);
}

void RunEvents::TellProblem(const QString& text) {
    for (RunListener* l : listeners_) l->ProblemTold(text);
}

// One listener that shows texts is enough; with no listeners the answer is false.
bool RunEvents::ShowsTexts() const {
    for (const RunListener* l : listeners_)
        if (l->ShowsTexts()) return true;
    return false;
}
