#pragma once
// The gadget table of the status window: which gadgets a layout holds, in
// creation (and so tab) order, with their kind, place, content and tooltip.
// Kept free of widgets so that the layout rules read as data.
#include <QKeySequence>
#include <QList>
#include <QString>

#include "common/settings.h"
#include "sequence/gadgets.h"

enum GadgetKind {
    KindImage = 1,        // shows one image
    KindText = 2,         // read-only text, may wrap
    KindEdit = 3,         // single-line edit field
    KindButton = 4,       // push button with a text
    KindImageButton = 5,  // push button showing one image
    KindProgress = 6,     // horizontal bar 0..1000
};

struct GadgetSpec {
    int gadget = 0;
    GadgetKind kind = KindText;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    QString text;     // initial text of texts, edits and buttons
    int image = -1;   // initial image of images and image buttons
    QString tooltip;  // empty: none
    QString name;     // accessible name; empty: the toolkit's own (a text's text)
    QString description;  // accessible description; empty: none
    int buddy = 0;    // a caption: the gadget it names
    QKeySequence shortcut;  // a button's key, also shown in its tooltip; empty: none
};

constexpr int kClientWidth = 510;
constexpr int kRunHeight = 250;
constexpr int kConfigHeight = 405;

// Client-area height of the layout chosen by `configMode`.
int LayoutHeight(int configMode);

// Every gadget of the layout in creation order. With `configMode` 0 the run
// layout (LedHistory only with `historyOn`), otherwise the configuration layout.
// Every caption names its field as buddy; an edit field is called by its
// caption and every button has an accessible name.
QList<GadgetSpec> LayoutGadgets(const Settings& settings);

// WindowStyle for a `borderStyle` value.
WindowStyle StyleFromBorder(int borderStyle);
