#pragma once
// The window operations that the check cycle, the completion and the
// configuration handlers call. StatusWindow implements it with Qt widgets;
// tests use a scripted window. An operation on a gadget that the layout lacks
// does nothing. The cycle remembers the LED images it set itself
// (CycleState::leds), so the port has no reading them back.
#include <QString>

#include "sequence/gadgets.h"
#include "sequence/led_words.h"

class WindowPort {
   public:
    virtual ~WindowPort() = default;
    virtual void SetLed(int gadget, int image) = 0;
    virtual void SetText(int gadget, const QString& text) = 0;
    // What a gadget says to assistive technology (name, description) and,
    // when `words.setsToolTip`, its tooltip; a change is announced.
    virtual void SetWords(int gadget, const GadgetWords& words) = 0;
    virtual QString GetText(int gadget) = 0;
    virtual void SetProgress(int value) = 0;
    virtual void SetVisible(int gadget, bool visible) = 0;
    virtual void HideWindow() = 0;
    virtual void ShowWindow() = 0;
    virtual WindowEvent WaitEvent(int timeoutMs) = 0;
    // False where no text gadget is ever shown (a run without a display), so
    // that work done only for a text can be left undone.
    virtual bool ShowsTexts() { return true; }
};
