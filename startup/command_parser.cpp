// The keyword table and the corrections that follow it.
#include <cstdint>

#include <QCoreApplication>

#include "common/hex_text.h"
#include "common/mac_text.h"
#include "common/number_text.h"
#include "common/numbers.h"
#include "startup/command_line.h"

namespace {

// The notes on numbers and ports are in the user's language; the keywords
// and the values in them stay as typed.
struct Notes {
    Q_DECLARE_TR_FUNCTIONS(NumberNotes)
};

using Apply = void (*)(Settings&, const QString& first, const QString& second);

struct Keyword {
    const char16_t* name;
    int values;  // tokens consumed after the keyword, whatever they contain
    Apply apply;
};

// Tested in this order; the first match wins.
const Keyword kKeywords[] = {
    {u"gui", 0, [](Settings& s, const QString&, const QString&) { s.configMode = 1; }},
    {u"slow", 0, [](Settings& s, const QString&, const QString&) { s.slowMode = 1; }},
    {u"retry", 1, [](Settings& s, const QString& v, const QString&) { s.retryMs = ConvertNumber(v); }},
    {u"history", 0, [](Settings& s, const QString&, const QString&) { s.historyOn = 1; }},
    {u"clear", 0, [](Settings& s, const QString&, const QString&) { s.clearHistory = 1; }},
    {u"linger", 1, [](Settings& s, const QString& v, const QString&) { s.lingerMs = ConvertNumber(v); }},
    {u"border", 1, [](Settings& s, const QString& v, const QString&) { s.borderStyle = ConvertNumber(v); }},
    {u"window", 1, [](Settings& s, const QString& v, const QString&) { s.borderStyle = ConvertNumber(v); }},
    {u"color", 2,
     [](Settings& s, const QString& front, const QString& back) {
         s.frontColor = ConvertNumber(front);
         s.backColor = ConvertNumber(back);
     }},
    {u"black", 0,
     [](Settings& s, const QString&, const QString&) {
         s.frontColor = 0xFFFFFF;
         s.backColor = 0;
     }},
    {u"adapter", 1, [](Settings& s, const QString& v, const QString&) { s.adapterPattern = v; }},
    {u"adapter_ip", 1, [](Settings& s, const QString& v, const QString&) { s.adapterPattern = v; }},
    {u"router", 1, [](Settings& s, const QString& v, const QString&) { s.routerAddress = v; }},
    {u"router_ip", 1, [](Settings& s, const QString& v, const QString&) { s.routerAddress = v; }},
    {u"server", 1, [](Settings& s, const QString& v, const QString&) { s.serverAddress = v; }},
    {u"server_ip", 1, [](Settings& s, const QString& v, const QString&) { s.serverAddress = v; }},
    {u"mac", 1, [](Settings& s, const QString& v, const QString&) { s.macAddress = v; }},
    {u"server_mac", 1, [](Settings& s, const QString& v, const QString&) { s.macAddress = v; }},
    {u"all", 0, [](Settings& s, const QString&, const QString&) { s.requireAll = 1; }},
    {u"timeout", 1, [](Settings& s, const QString& v, const QString&) { s.timeoutMs = ConvertNumber(v); }},
    {u"status", 0, [](Settings& s, const QString&, const QString&) { s.exitStatus = 1; }},
    {u"quick", 0, [](Settings& s, const QString&, const QString&) { s.quickMode = 1; }},
    {u"verify", 0, [](Settings& s, const QString&, const QString&) { s.verifyMac = 1; }},
    {u"service", 1, [](Settings& s, const QString& v, const QString&) { s.servicePort = ConvertNumber(v); }},
    {u"wakeport", 1, [](Settings& s, const QString& v, const QString&) { s.wakePort = ConvertNumber(v); }},
    {u"password", 1, [](Settings& s, const QString& v, const QString&) { s.wakePassword = v; }},
    {u"broadcast", 1, [](Settings& s, const QString& v, const QString&) { s.broadcastAddress = v; }},
};

// The settings that the number keywords write, so that a value that is no
// number or out of range can be told together with the value in use.
struct NumberTarget {
    const char16_t* keyword;
    int32_t Settings::*first;
    int32_t Settings::*second;  // nullptr: one value
};

const NumberTarget kNumberTargets[] = {
    {u"retry", &Settings::retryMs, nullptr},
    {u"linger", &Settings::lingerMs, nullptr},
    {u"border", &Settings::borderStyle, nullptr},
    {u"window", &Settings::borderStyle, nullptr},
    {u"color", &Settings::frontColor, &Settings::backColor},
    {u"timeout", &Settings::timeoutMs, nullptr},
};

// A number value that did not read as typed; told once the corrections are done.
struct NumberNote {
    QString keyword;
    QString part;  // "front" or "back" for the two values of color, else ""
    QString text;
    bool missing = false;
    NumberFit fit = NumberFits;
    bool negative = false;  // a time-out below 0, which would mean "never"
    int32_t Settings::*field = nullptr;
    QString told;  // a note in words of its own (a port), told as it is
    bool fault = false;  // a script under `status` would not get the run it asked for
};

QString TokenAt(const QStringList& tokens, qsizetype i) {
    // A keyword at the end reads its missing values as empty tokens.
    return i < tokens.size() ? StripTokenQuotes(tokens[i]) : QString();
}

// Notes the values after the keyword at `i` that ConvertNumber reads
// differently from what was typed.
void NoteNumbers(QStringView keyword, const QStringList& tokens, qsizetype i,
                 QList<NumberNote>& notes) {
    for (const NumberTarget& t : kNumberTargets) {
        if (keyword != QStringView(t.keyword)) continue;
        const int values = t.second != nullptr ? 2 : 1;
        for (int v = 0; v < values; ++v) {
            const qsizetype at = i + 1 + v;
            NumberNote note;
            note.keyword = keyword.toString();
            if (values == 2) note.part = v == 0 ? QStringLiteral("front") : QStringLiteral("back");
            note.text = TokenAt(tokens, at);
            note.missing = at >= tokens.size();
            note.fit = note.missing ? NumberNotANumber : CheckNumber(note.text);
            note.field = v == 0 ? t.first : t.second;
            note.negative = note.fit == NumberFits && note.field == &Settings::timeoutMs &&
                            ConvertNumber(note.text) < 0;
            if (note.fit != NumberFits || note.negative) notes.append(note);
        }
    }
}

// The port keywords: a value that is no port is told and not used.
struct PortTarget {
    const char16_t* keyword;
    int32_t Settings::*field;
    int32_t lowest;
    int32_t unset;
    const char* instead;
};

const PortTarget kPortTargets[] = {
    {u"service", &Settings::servicePort, 1, 0, QT_TRANSLATE_NOOP("NumberNotes", "no port is checked")},
    {u"wakeport", &Settings::wakePort, 0, -1, QT_TRANSLATE_NOOP("NumberNotes", "the default port is used")},
};

void NotePorts(Settings& s, QStringView keyword, const QStringList& tokens, qsizetype i,
               QList<NumberNote>& notes) {
    for (const PortTarget& t : kPortTargets) {
        if (keyword != QStringView(t.keyword)) continue;
        const QString text = TokenAt(tokens, i + 1);
        const int32_t value = s.*t.field;
        if (i + 1 < tokens.size() && CheckNumber(text) == NumberFits && value >= t.lowest && value <= 65535)
            continue;
        s.*t.field = t.unset;
        NumberNote note;
        note.keyword = keyword.toString();
        note.fault = true;
        note.told = i + 1 < tokens.size()
                        ? Notes::tr("%1 '%2' is not a port (%3 to 65535); %4")
                              .arg(note.keyword, text, QString::number(t.lowest), Notes::tr(t.instead))
                        : Notes::tr("%1 has no port; %2").arg(note.keyword, Notes::tr(t.instead));
        notes.append(note);
    }
}

// A bare `broadcast` (or an empty one) adds no destination; silently dropped,
// a script would believe its packet crosses the router.
void NoteBroadcast(QStringView keyword, const QStringList& tokens, qsizetype i, QList<NumberNote>& notes) {
    if (keyword != u"broadcast" || !TokenAt(tokens, i + 1).isEmpty()) return;
    NumberNote note;
    note.keyword = keyword.toString();
    note.fault = true;
    note.told = Notes::tr("%1 has no address; only the usual broadcast is sent").arg(note.keyword);
    notes.append(note);
}

QString NumberNoteText(const NumberNote& note, int32_t used) {
    if (!note.told.isEmpty()) return note.told;
    const QString number = QString::number(used);
    const bool front = note.part == u"front";
    if (note.missing) {
        if (note.part.isEmpty()) return Notes::tr("%1 has no value; %2 is used").arg(note.keyword, number);
        return (front ? Notes::tr("%1 has no front value; %2 is used") : Notes::tr("%1 has no back value; %2 is used"))
            .arg(note.keyword, number);
    }
    const QString subject = note.part.isEmpty() ? note.keyword
                            : front             ? Notes::tr("%1 front value").arg(note.keyword)
                                                : Notes::tr("%1 back value").arg(note.keyword);
    const QString text = note.negative                   ? Notes::tr("%1 '%2' is negative; %3 is used")
                         : note.fit == NumberOutOfRange ? Notes::tr("%1 '%2' is out of range; %3 is used")
                                                        : Notes::tr("%1 '%2' is not a number; %3 is used");
    return text.arg(subject, note.text, number);
}

// Handles the token at `i` and returns the index of the next unread token.
qsizetype ParseToken(Settings& s, const QStringList& tokens, qsizetype i, ParserHooks& hooks,
                     QList<NumberNote>& notes) {
    const QString token = TokenAt(tokens, i);
    const QString key = token.toLower();
    for (const Keyword& k : kKeywords) {
        if (key != QStringView(k.name)) continue;
        k.apply(s, k.values >= 1 ? TokenAt(tokens, i + 1) : QString(),
                k.values >= 2 ? TokenAt(tokens, i + 2) : QString());
        NoteNumbers(k.name, tokens, i, notes);
        NotePorts(s, k.name, tokens, i, notes);
        NoteBroadcast(k.name, tokens, i, notes);
        return i + 1 + k.values;
    }
    if (key == u"help" || key == u"?" || key == u"/?") {
        hooks.ShowHelp();
        s.configMode = 1;
    } else {
        hooks.ReportUnknown(token);
    }
    return i + 1;
}

// A name for /etc/ethers (letters, digits, "-" and "." only, and not just hex
// digits and separators) is kept as typed; any other MAC text gets the
// normal form.
bool MacName(const QString& text) {
    bool name = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = IsHexDigit(c);
        const bool letter = (u >= 'g' && u <= 'z') || (u >= 'G' && u <= 'Z');
        if (!hex && !letter && u != '-' && u != '.') return false;
        name = name || letter;
    }
    return name;
}

void ApplyCorrections(Settings& s) {
    s.pingTimeoutMs = LargerOf(50, s.pingTimeoutMs);
    // In 64 bits: three ping time-outs must not overflow into a negative floor.
    const int64_t floor = 3 * static_cast<int64_t>(s.pingTimeoutMs);
    s.retryMs = LargerOf(floor > INT32_MAX ? INT32_MAX : static_cast<int32_t>(floor), s.retryMs);
    s.retryMs = LargerOf(300, s.retryMs);
    if (!MacName(s.macAddress)) s.macAddress = NormalisedMac(s.macAddress);
    s.timeoutMs = LargerOf(0, s.timeoutMs);  // a negative time-out is none
    s.commandLine.clear();
    if (s.configMode == 1) s.slowMode = 1;
    ParseTypedAddresses(s);  // of the corrected texts: the MAC's normal form
}

}  // namespace

QStringList KeywordNames() {
    QStringList names;
    for (const Keyword& k : kKeywords) names.append(QString::fromUtf16(k.name));
    names << QStringLiteral("help") << QStringLiteral("?") << QStringLiteral("/?");
    return names;
}

QStringList ParseCommandLine(Settings& s, const QStringList& params, ParserHooks& hooks) {
    s.commandLine = TakeCommandLine(params, hooks);
    const QStringList tokens = SplitTokens(s.commandLine);
    if (tokens.isEmpty()) s.configMode = 1;
    QList<NumberNote> notes;
    qsizetype i = 0;
    while (i < tokens.size()) i = ParseToken(s, tokens, i, hooks, notes);
    // A script that asked for a bound must not wait forever instead: a
    // negative time-out, or one that reads as none ("abc", no value).
    const bool unbounded = s.timeoutMs <= 0;
    ApplyCorrections(s);
    // After the corrections, so that each note names the value really used.
    QStringList faults;
    for (const NumberNote& note : notes) {
        const QString text = NumberNoteText(note, note.field ? s.*note.field : 0);
        hooks.ReportNumber(note.keyword, text);
        if (note.fault || (unbounded && note.field == &Settings::timeoutMs)) faults.append(text);
    }
    return faults;
}
