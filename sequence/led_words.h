#pragma once
// What an LED says to a screen reader and, when red, in its tooltip. The
// cycle knows why an LED shows its colour, so it chooses the words; the
// window only hands them to the accessibility layer.
#include <QString>
#include <cstdint>

#include "history/wake_class.h"

class RunEvents;

struct GadgetWords {
    QString name;         // "Server 198.51.100.2"
    QString description;  // "green, answered in 3 ms"
    bool setsToolTip = false;
    QString toolTip;  // with setsToolTip: the new tooltip ("" clears it)
};

// "green", "red", "white", "yellow", "cyan".
QString ColourWord(int image);

// The LED's subject: "Adapter", "Router", "Router 198.51.100.1", and for a
// name the address it resolved to: "Server nas.local 198.51.100.2".
QString LedSubject(int led, const QString& typed, const QString& target = {});

// The words of a router, server or adapter LED. `detail` says why the LED
// shows `image` ("" for white: "not used"); a red LED's tooltip is the reason.
GadgetWords LedWords(const QString& subject, int image, const QString& detail);

// "answered in 3 ms"
QString AnsweredWords(int32_t rttMs);
// An LED before the cycle's first word: "white, not checked yet".
QString NotCheckedYetWords();

// The result LED of the configuration actions says what the last one did.
enum ActionResult {
    ResultAutorunFound = 0,  // the window opened with an autorun entry in place
    ResultAutorunAdded,
    ResultAutorunNotAdded,
    ResultAutorunRemoved,
    ResultAutorunNotRemoved,
    ResultCopied,
    ResultShortcutMade,
    ResultShortcutNotMade,
};
GadgetWords ResultLedWords(ActionResult result);

// The history LED's colour for a prediction state.
int PredictionLed(PredictionState state);
QString PredictionWords(PredictionState state);
// The progress bar's accessible name.
QString ProgressName();
// The history LED and, in words, the progress bar: what the prediction says,
// and at the end of a run that the server is awake.
void ShowPrediction(RunEvents& events, PredictionState state);
void ShowHistoryAwake(RunEvents& events);
