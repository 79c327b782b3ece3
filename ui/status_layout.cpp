#include "ui/status_layout.h"

#include <QCoreApplication>

#include "sequence/led_words.h"

namespace {

// The captions, tooltips and names of the window's gadgets.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(StatusLayout)
};

// Every row starts at this x; its gadgets stand at fixed offsets from it.
constexpr int kRowX = 10;
constexpr int kRowGap = 20;

using Gadgets = QList<GadgetSpec>;

GadgetSpec MakeEntry(int gadget, GadgetKind kind, int x, int y, int width, int height,
                const QString& text = {}, int image = -1, const QString& tooltip = {}) {
    GadgetSpec g;
    g.gadget = gadget;
    g.kind = kind;
    g.x = x;
    g.y = y;
    g.width = width;
    g.height = height;
    g.text = text;
    g.image = image;
    g.tooltip = tooltip;
    return g;
}

// An LED speaks from the start: the cycle's words replace these at its first check.
void AddLed(Gadgets& out, int gadget, int y, const QString& address = {}) {
    out.append(MakeEntry(gadget, KindImage, kRowX, y, 16, 16, {}, LedWhite));
    out.last().name = LedSubject(gadget, address);
    out.last().description = NotCheckedYetWords();
}

// A caption and the field it names.
void AddCaption(Gadgets& out, int gadget, int y, const QString& text, int field) {
    out.append(MakeEntry(gadget, KindText, kRowX + 20, y + 2, 100, 16, text));
    out.last().buddy = field;
}

// An address: an edit field in the configuration layout, a plain text (2 pixels
// lower, to line up with the caption) in the run layout.
void AddField(Gadgets& out, int gadget, int y, bool config, const QString& text,
              const QString& tooltip, int runHeight = 18) {
    if (config) {
        out.append(MakeEntry(gadget, KindEdit, kRowX + 140, y, 100, 18, text, -1, tooltip));
    } else {
        out.append(MakeEntry(gadget, KindText, kRowX + 140, y + 2, 100, runHeight, text));
    }
}

void AddInfo(Gadgets& out, int gadget, int y, int width, int height, const QString& text = {}) {
    out.append(MakeEntry(gadget, KindText, kRowX + 265, y, width, height, text));
}

// Returns the y of the next row.
int AddAdapterRow(Gadgets& out, int y, bool config, const Settings& s) {
    AddLed(out, LedAdapter, y);
    AddCaption(out, LabelAdapter, y, Words::tr("Adapter (local IP)"), FieldAdapter);
    AddField(out, FieldAdapter, y, config, s.adapterPattern,
             Words::tr("Local adapter address or pattern, for example 192.168.*.*, leave "
                            "empty if not needed"));
    AddInfo(out, InfoAdapter, y, 225, 60);
    // In the gap under the adapter row, across the window: a long interface
    // name with a source and a gateway address still fits one line.
    if (config) out.append(MakeEntry(InfoRoute, KindText, kRowX + 20, y + 61, 470, 16));
    return y + 60 + kRowGap;
}

int AddRouterRow(Gadgets& out, int y, bool config, const Settings& s) {
    AddLed(out, LedRouter, y, s.routerAddress);
    AddCaption(out, LabelRouter, y, Words::tr("Router IP address"), FieldRouter);
    AddField(out, FieldRouter, y, config, s.routerAddress,
             Words::tr("Some always-on device to ping, typically a router, leave empty if "
                            "not needed"));
    AddInfo(out, InfoRouter, y, 207, 40);
    return y + 40 + kRowGap;
}

// Two lines: the server address and, 20 pixels lower, its MAC address.
int AddServerRow(Gadgets& out, int y, bool config, const Settings& s) {
    const int macY = y + 20;
    AddLed(out, LedServer, y, s.serverAddress);
    AddCaption(out, LabelServer, y, Words::tr("Server IP address"), FieldServer);
    AddInfo(out, InfoServer, y, 225, 40);
    AddCaption(out, LabelMac, macY, Words::tr("MAC address"), FieldMac);
    AddField(out, FieldServer, y, config, s.serverAddress,
             Words::tr("IP address of device to wake up, used to test if WOL succeeded."));
    AddField(out, FieldMac, macY, config, s.macAddress.toUpper(),
             Words::tr("MAC address of device to wake up, for example 01:23:45:67:89:AB, "
                            "use the < button to copy the discovered mac address"),
             16);
    if (config) {
        out.append(
            MakeEntry(ButtonCopyMac, KindButton, kRowX + 241, macY - 1, 18, 20, QStringLiteral("<")));
        out.last().name = Words::tr("Copy the discovered MAC address");
        out.last().tooltip = out.last().name;
        out.last().shortcut = QKeySequence(Qt::ALT | Qt::Key_M);
    }
    return y + 40 + kRowGap;
}

int AddFourthRow(Gadgets& out, int y, bool config, const Settings& s) {
    if (config) {
        AddCaption(out, LabelRetry, y, Words::tr("Retry time (msec)"), FieldRetry);
        out.append(MakeEntry(FieldRetry, KindEdit, kRowX + 140, y, 100, 18, QString::number(s.retryMs),
                        -1, Words::tr("Retry time in msec")));
        AddInfo(out, NoteRetry, y, 225, 30,
                Words::tr("If a check fails retry / delay will be used. Always applies "
                               "when using GUI. Minimal 300."));
    } else {
        out.append(MakeEntry(ProgressWake, KindProgress, kRowX + 20, y, 450, 18));
        out.last().name = ProgressName();
        if (s.historyOn) AddLed(out, LedHistory, y);
    }
    return y + 30 + kRowGap;
}

void AddImageButton(Gadgets& out, int gadget, int x, int image, const QString& name,
                    const QString& tooltip, const QKeySequence& shortcut) {
    out.append(MakeEntry(gadget, KindImageButton, x, 360, 32, 32, {}, image, tooltip));
    out.last().name = name;
    out.last().shortcut = shortcut;
}

// The "Other" row, the command-line row (48 high) and the button row, each
// after a gap of 10.
void AddConfigRows(Gadgets& out, int y, const Settings& s) {
    out.append(MakeEntry(LabelOther, KindText, 30, y, 100, 16, Words::tr("Other (see help)")));
    out.last().buddy = FieldOther;
    out.append(MakeEntry(FieldOther, KindEdit, 150, y, 350, 18, s.otherParameters, -1,
                         Words::tr("More keywords and their values, as on the command line, for example "
                                   "history all, see help")));
    y += 30 + 10;
    out.append(MakeEntry(LabelCommandLine, KindText, 30, y, 100, 16, Words::tr("Command line")));
    out.last().buddy = TextCommandLine;
    out.append(MakeEntry(TextCommandLine, KindText, 150, y, 350, 48));
    // The buttons stand 35 pixels apart; the LED sits 25 left of the first, 9 lower.
    const int first = 295;
    out.append(MakeEntry(LedAutorun, KindImage, first - 25, 360 + 9, 16, 16, {}, LedGreen));
    out.last().name = LedSubject(LedAutorun, {});
    out.last().description = ResultLedWords(ResultAutorunFound).description;
    AddImageButton(out, ButtonAutorunAdd, first, IconAutorunAdd,
                   Words::tr("Add autostart entry"),
                   Words::tr("Create the autostart entry, which runs this command line at "
                                  "each login, requires valid command line"),
                   QKeySequence(Qt::ALT | Qt::Key_A));
    AddImageButton(out, ButtonAutorunRemove, first + 35, IconAutorunRemove,
                   Words::tr("Remove autostart entry"),
                   Words::tr("Remove the autostart entry"),
                   QKeySequence(Qt::ALT | Qt::Key_R));
    AddImageButton(out, ButtonShortcut, first + 70, IconShortcut,
                   Words::tr("Create desktop launcher"),
                   Words::tr("Create a desktop launcher, requires server IP to be set"),
                   QKeySequence(Qt::ALT | Qt::Key_L));
    AddImageButton(out, ButtonCopyCommandLine, first + 105, IconCopy,
                   Words::tr("Copy command line"),
                   Words::tr("Copy the command line to the clipboard"),
                   QKeySequence(Qt::ALT | Qt::Key_C));
    AddImageButton(out, ButtonHelp, first + 140, IconHelp, Words::tr("Help"),
                   Words::tr("Show the help text"),
                   QKeySequence(Qt::Key_F1));
    AddImageButton(out, ButtonExit, first + 175, IconExit, Words::tr("Exit"),
                   Words::tr("Exit zorbelfink"),
                   QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// A screen reader calls an edit field by its caption.
void NameFieldsByTheirCaptions(Gadgets& out) {
    for (const GadgetSpec& caption : out) {
        if (caption.buddy == 0) continue;
        for (GadgetSpec& field : out) {
            if (field.gadget == caption.buddy && field.kind == KindEdit) field.name = caption.text;
        }
    }
}

}  // namespace

int LayoutHeight(int configMode) { return configMode ? kConfigHeight : kRunHeight; }

QList<GadgetSpec> LayoutGadgets(const Settings& settings) {
    const bool config = settings.configMode != 0;
    Gadgets out;
    int y = 12;
    y = AddAdapterRow(out, y, config, settings);
    y = AddRouterRow(out, y, config, settings);
    y = AddServerRow(out, y, config, settings);
    y = AddFourthRow(out, y, config, settings);
    if (config) AddConfigRows(out, y, settings);
    NameFieldsByTheirCaptions(out);
    return out;
}

WindowStyle StyleFromBorder(int borderStyle) {
    switch (borderStyle) {
        case 0:
            return StyleHidden;
        case 1:
            return StyleBorderless;
        case 2:
            return StyleTool;
        default:
            return StyleNormal;
    }
}
