#pragma once
// The long information text of a passed router or server ping (slow and
// configuration modes): name, address, round trip and MAC. Its look-ups run
// off the main thread, so they never hold a stage past its deadline; the text
// is written once they have returned.
#include <QMap>
#include <cstdint>

#include "sequence/cycle_state.h"

class RunEvents;
class ProbePort;

struct LongTextRequest {
    Stage stage;         // StageRouter or StageServer
    QString address;     // the dotted address that answered
    QString shown;       // what the stage remembers as shown
    QString name;        // a typed host name, or "" for the reverse look-up
    int32_t rttMs = 0;
    QString shortText;   // what stands in until the look-ups return
};

// Starts the look-ups and remembers `shown` for the stage; until they return,
// the short text stands in. `shownTexts`, when given, records each text written
// by gadget.
void RequestLongText(CycleState& state, const LongTextRequest& request, RunEvents& events,
                     ProbePort& probes, QMap<int, QString>* shownTexts);

// Writes the long texts whose look-ups have returned, unless a failed ping has
// emptied that text meanwhile. Called after every wait, also in the completion.
void ShowArrivedLongTexts(CycleState& state, RunEvents& events, ProbePort& probes,
                          QMap<int, QString>* shownTexts = nullptr);

// `text` as the stage's information text shows it: for the server, the
// server step's own words in its place while they are set; else for a server
// whose address cannot be another host (or whose MAC cannot be checked), its
// first line and the reason.
QString PingTextShown(const CycleState& state, Stage stage, const QString& text);
