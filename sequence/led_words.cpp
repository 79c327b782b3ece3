/*
 * Chooses the words that go with an LED's colour: a subject as the name, and colour plus reason as
 * the description. Router, server and adapter LEDs get theirs from a subject and a detail the
 * caller passes in, while the result LED maps an action to a fixed sentence. For the wake-up
 * prediction, one state gives both colour and sentence, which then go out through RunEvents to the
 * history LED and the progress bar together.
 */
#include "sequence/led_words.h"

#include <QCoreApplication>

#include "sequence/gadgets.h"
#include "sequence/run_events.h"

namespace {
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(LedWords)
};
}  // namespace

QString ColourWord(int image) {
    switch (image) {
        case LedRed: return Texts::tr("red");
        case LedGreen: return Texts::tr("green");
        case LedWhite: return Texts::tr("white");
        case LedYellow: return Texts::tr("yellow");
        case LedCyan: return Texts::tr("cyan");
        default: return QString();
    }
}

// Only router and server carry an address; the other LEDs return at once and ignore both
// arguments.
QString LedSubject(int led, const QString& typed, const QString& target) {
    QString subject;
    switch (led) {
        case LedAdapter: return Texts::tr("Adapter");
        case LedRouter: subject = Texts::tr("Router"); break;
        case LedServer: subject = Texts::tr("Server"); break;
        case LedHistory: return Texts::tr("Wake-time history");
        case LedAutorun: return Texts::tr("Autorun entry");
        default: return QString();
    }
    const QString address = typed.trimmed();
    if (!address.isEmpty()) subject += QLatin1Char(' ') + address;
    if (!target.isEmpty() && target != address) subject += QLatin1Char(' ') + target;
    return subject;
}

GadgetWords LedWords(const QString& subject, int image, const QString& detail) {
    GadgetWords words;
    words.name = subject;
    QString why = detail;
    // Filled in before the description is built, so a white LED without a detail reads "white, not
    // used", while a green one reads just "green".
    if (why.isEmpty() && image == LedWhite) why = Texts::tr("not used");
    words.description = why.isEmpty() ? ColourWord(image) : Texts::tr("%1, %2").arg(ColourWord(image), why);
    // Only red needs a reason at hand: the information text beside it may be empty.
    words.setsToolTip = true;
    // For other colours toolTip stays empty while setsToolTip is true, which clears the reason
    // left from an earlier red.
    if (image == LedRed) words.toolTip = why;
    return words;
}

QString AnsweredWords(int32_t rttMs) { return Texts::tr("answered in %1 ms").arg(rttMs); }

QString NotCheckedYetWords() { return Texts::tr("white, not checked yet"); }

GadgetWords ResultLedWords(ActionResult result) {
    QString what;
    switch (result) {
        case ResultAutorunFound: what = Texts::tr("an autorun entry is in place"); break;
        case ResultAutorunAdded: what = Texts::tr("autorun entry added: it runs this command line at each login"); break;
        case ResultAutorunNotAdded: what = Texts::tr("the autorun entry could not be written"); break;
        case ResultAutorunRemoved: what = Texts::tr("autorun entry removed"); break;
        case ResultAutorunNotRemoved: what = Texts::tr("the autorun entry could not be removed"); break;
        case ResultCopied: what = Texts::tr("command line copied to the clipboard"); break;
        case ResultShortcutMade: what = Texts::tr("desktop launcher created"); break;
        case ResultShortcutNotMade: what = Texts::tr("the desktop launcher could not be created"); break;
    }
    // setsToolTip keeps its default false here, so these words ask for no tooltip change.
    GadgetWords words;
    words.name = LedSubject(LedAutorun, {});
    words.description = Texts::tr("%1, %2").arg(ColourWord(LedGreen), what);
    return words;
}

int PredictionLed(PredictionState state) {
    switch (state) {
        case PredictionWarm: return LedGreen;
        case PredictionCold: return LedYellow;
        case PredictionLate: return LedRed;
        // PredictionNone and PredictionFailed both end here; for the failed state the sentence,
        // not the colour, tells that something is wrong.
        default: return LedCyan;
    }
}

QString PredictionWords(PredictionState state) {
    switch (state) {
        case PredictionWarm: return Texts::tr("on course for a warm start");
        case PredictionCold: return Texts::tr("slower than a warm start, on course for a cold start");
        case PredictionLate: return Texts::tr("slower than a cold start");
        case PredictionFailed: return Texts::tr("over three minutes: the wake-up has likely failed");
        case PredictionNone: break;
    }
    // Reached for PredictionNone, which has nothing to say.
    return QString();
}

namespace {
// The history LED and the bar say the same: the bar is what a reader finds first.
void ShowHistoryWords(RunEvents& events, int image, const QString& words) {
    GadgetWords led;
    led.name = LedSubject(LedHistory, {});
    led.description = Texts::tr("%1, %2").arg(ColourWord(image), words);
    events.ShowLed(RoleHistory, image, led);
    // The bar gets the sentence without the colour word, since the colour belongs to the LED.
    GadgetWords bar;
    bar.name = ProgressName();
    bar.description = words;
    events.SayProgress(bar);
}
}  // namespace

QString ProgressName() { return Texts::tr("wake-up progress"); }

void ShowPrediction(RunEvents& events, PredictionState state) {
    ShowHistoryWords(events, PredictionLed(state), PredictionWords(state));
}

void ShowHistoryAwake(RunEvents& events) { ShowHistoryWords(events, LedGreen, Texts::tr("awake")); }
