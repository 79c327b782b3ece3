#pragma once
// The window as the run's input and configuration mode's editor: the events
// it hands in, the fields the user types into, and what configuration mode
// writes itself (fields, buttons, the command line, the route text, the
// result LED's words). What the run tells (LEDs, the server's texts, the
// bar) goes to the listeners of RunEvents instead (run_events.h).
// StatusWindow implements it with Qt widgets, the headless view with none;
// tests use a scripted window. An operation on a gadget that the layout
// lacks does nothing.
#include <QString>

#include "sequence/gadgets.h"
#include "sequence/led_words.h"

class WindowPort {
   public:
    virtual ~WindowPort() = default;
    virtual void SetText(int gadget, const QString& text) = 0;
    // What a gadget says to assistive technology (name, description) and,
    // when `words.setsToolTip`, its tooltip; a change is announced.
    virtual void SetWords(int gadget, const GadgetWords& words) = 0;
    virtual QString GetText(int gadget) = 0;
    virtual void SetVisible(int gadget, bool visible) = 0;
    virtual void HideWindow() = 0;
    virtual void ShowWindow() = 0;
    virtual WindowEvent WaitEvent(int timeoutMs) = 0;
};
