#include "sequence/led_words.h"

#include "sequence/gadgets.h"
#include "sequence/window_port.h"

QString ColourWord(int image) {
    switch (image) {
        case LedRed: return QStringLiteral("red");
        case LedGreen: return QStringLiteral("green");
        case LedWhite: return QStringLiteral("white");
        case LedYellow: return QStringLiteral("yellow");
        case LedCyan: return QStringLiteral("cyan");
        default: return QString();
    }
}

QString LedSubject(int led, const QString& typed, const QString& target) {
    QString subject;
    switch (led) {
        case LedAdapter: return QStringLiteral("Adapter");
        case LedRouter: subject = QStringLiteral("Router"); break;
        case LedServer: subject = QStringLiteral("Server"); break;
        case LedHistory: return QStringLiteral("Wake-time history");
        case LedAutorun: return QStringLiteral("Autorun entry");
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
    if (why.isEmpty() && image == LedWhite) why = QStringLiteral("not used");
    words.description = why.isEmpty() ? ColourWord(image) : ColourWord(image) + QStringLiteral(", ") + why;
    // Only red needs a reason at hand: the information text beside it may be empty.
    words.setsToolTip = true;
    if (image == LedRed) words.toolTip = why;
    return words;
}

QString AnsweredWords(int32_t rttMs) { return QStringLiteral("answered in %1 ms").arg(rttMs); }

void ShowLed(WindowPort& window, int led, int image, const QString& subject, const QString& detail) {
    window.SetLed(led, image);
    window.SetWords(led, LedWords(subject, image, detail));
}

GadgetWords ResultLedWords(ActionResult result) {
    QString what;
    switch (result) {
        case ResultAutorunFound: what = QStringLiteral("an autorun entry is in place"); break;
        case ResultAutorunAdded: what = QStringLiteral("autorun entry added: it runs this command line at each login"); break;
        case ResultAutorunNotAdded: what = QStringLiteral("the autorun entry could not be written"); break;
        case ResultAutorunRemoved: what = QStringLiteral("autorun entry removed"); break;
        case ResultAutorunNotRemoved: what = QStringLiteral("the autorun entry could not be removed"); break;
        case ResultCopied: what = QStringLiteral("command line copied to the clipboard"); break;
        case ResultShortcutMade: what = QStringLiteral("desktop launcher created"); break;
        case ResultShortcutNotMade: what = QStringLiteral("the desktop launcher could not be created"); break;
    }
    GadgetWords words;
    words.name = LedSubject(LedAutorun, {});
    words.description = ColourWord(LedGreen) + QStringLiteral(", ") + what;
    return words;
}

int PredictionLed(PredictionState state) {
    switch (state) {
        case PredictionWarm: return LedGreen;
        case PredictionCold: return LedYellow;
        case PredictionLate: return LedRed;
        default: return LedCyan;
    }
}

QString PredictionWords(PredictionState state) {
    switch (state) {
        case PredictionWarm: return QStringLiteral("on course for a warm start");
        case PredictionCold: return QStringLiteral("slower than a warm start, on course for a cold start");
        case PredictionLate: return QStringLiteral("slower than a cold start");
        case PredictionFailed: return QStringLiteral("over three minutes: the wake-up has likely failed");
        case PredictionNone: break;
    }
    return QString();
}

namespace {
// The history LED and the bar say the same: the bar is what a reader finds first.
void ShowHistoryWords(WindowPort& window, int image, const QString& words) {
    window.SetLed(LedHistory, image);
    GadgetWords led;
    led.name = LedSubject(LedHistory, {});
    led.description = ColourWord(image) + QStringLiteral(", ") + words;
    window.SetWords(LedHistory, led);
    GadgetWords bar;
    bar.name = ProgressName();
    bar.description = words;
    window.SetWords(ProgressWake, bar);
}
}  // namespace

QString ProgressName() { return QStringLiteral("wake-up progress"); }

void ShowPrediction(WindowPort& window, PredictionState state) {
    ShowHistoryWords(window, PredictionLed(state), PredictionWords(state));
}

void ShowHistoryAwake(WindowPort& window) { ShowHistoryWords(window, LedGreen, QStringLiteral("awake")); }
