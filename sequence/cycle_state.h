#pragma once
// The check cycle's run-time state: the one record of a run, owned by the
// cycle, read by the completion, the prediction and the configuration
// handlers. The steps in sequence/ keep nothing of their own: what they
// remember from one pass to the next lives here, grouped by step.
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "common/ip_address.h"
#include "common/mac_text.h"
#include "common/ping_request.h"
#include "probes/route_lookup.h"
#include "probes/service_probe.h"
#include "sequence/gadgets.h"
#include "sequence/run_policy.h"
#include "sequence/stage.h"

// A long information text whose look-ups are still running.
struct PendingLongText {
    QString address;  // the dotted address looked up; empty: none pending
    QString shown;    // what the stage remembers as shown (a host name with its address)
    QString name;     // a typed host name, which stands instead of the reverse look-up
    int32_t rttMs = 0;
};

// What the cycle has written and told, so that nothing is written or told twice.
struct CycleShown {
    QMap<int, QString> infoTexts;  // by gadget: the router, server and long texts
    QString adapterInfo;
    QString route;       // configuration mode's InfoRoute
    QString serverLead;  // the server step's own word, above the notices in InfoServer
    QStringList reported;
};

// A host-name look-up of the router or the server stage. One that is still
// running when its stage begins again is waited for instead of starting
// another, so a slow name service never collects threads.
struct NameLookup {
    int number = 0;  // the probes' look-up number; 0 for none
    QString name;
};

enum TargetKind { TargetRouter, TargetServer };

// A probed target, the router or the server: the address as typed, what is
// pinged for it, its host-name look-up and what its text has shown.
struct ProbedTarget {
    explicit ProbedTarget(TargetKind k) : kind(k) {}
    TargetKind kind;
    // The address field as typed: a dotted address or a host name; it follows
    // the field while configuration mode edits it.
    QString typed;
    // What is pinged: the typed address itself, or what its host name last
    // resolved to (its text as the resolver gave it); not valid while there
    // is none. The server's also tells the magic packet which way it lies.
    IpAddress resolved;
    NameLookup lookup;
    QString shown;  // the address (or name and address) its text shows; "" once a ping failed
    PendingLongText longText;
    // What the long text's look-ups found: the host's name and MAC. The
    // server's MAC is what the configuration window's copy button takes.
    QString name;
    MacAddress mac;
};

// The wake step's memory between packets.
struct WakeMemory {
    QString problem;     // why no packet goes out (no MAC, a bad password, a send error)
    QString ethersNote;  // where a MAC found in /etc/ethers came from
    QMap<QString, MacAddress> ethersMacs;  // each text is looked up in /etc/ethers once
    bool hasPacket = false;  // the last wake had a MAC (and password) to send
    int32_t lastSentTick = 0;
    // The first packet of the run: how long the server has had to wake.
    bool firstSent = false;
    int32_t firstSentTick = 0;
    MacAddress wokenMac;  // the MAC of the last packet that went out
    // What the last packet was made of (the fields as typed and where the
    // server lies): quick's wake stage sends again at once when they change.
    QStringList sentFor;
};

// The echo workers' requests: the stage's own echo and, in quick mode, the
// watch that keeps probing the server across the stages. The main thread
// writes a request only while no worker uses it.
struct EchoWorkers {
    PingRequest ping;
    int pingThread = 0;
    PingRequest watch;
    int watchThread = 0;
    bool watchAnswered = false;  // the watch answered while another stage ran
};

// The server step's look at one echo beyond the echo itself: the woken MAC
// and the service port.
struct ServerStepState {
    IpAddress address;  // the address the step's echo went to
    MacAddress wokenMac;
    int32_t boundMs = 0;
    RouteDescription route;
    bool echoSeen = false;     // the echo of this step has been taken
    bool echoSettled = false;  // the echo has answered or failed
    bool otherHost = false;    // this step's answer came from another MAC
    bool refusedSeen = false;  // a refusal in this step: the host is up
    int32_t rttMs = 0;
    ServiceAnswer service = ServiceWaiting;
    QString shownWords;
    // The step's own words (the service port, another host answering), shown
    // in place of the server's ping text; and a second line for it.
    QString words;
    QString note;
    QString lastFailure;  // why the last step did not pass, for a run that gives up
    // The default run: the waking host's signs of life (see LifeRequest),
    // how many there were when the step's latest echo (its own or one a sign
    // brought forward) went out, and when that was.
    std::shared_ptr<LifeRequest> life;
    int32_t signsAtEcho = 0;
    int32_t lastEchoTick = 0;
};

struct CycleState {
    RunPolicy policy;  // set at the run's start
    // Slow mode: long texts and a hint for a silent server; asked for, or
    // from the first failed server stage on.
    bool slow = false;
    Stage stage = StageAdapter;
    StepState stepState = StepFailed;
    bool resolving = false;  // the current step waits for its target's name look-up
    int32_t deadline = 0;
    EchoWorkers echoes;
    int32_t progress = 0;
    int32_t startTick = 0;
    ProbedTarget router{TargetRouter};
    ProbedTarget server{TargetServer};
    QString infoText;
    // Why the server's address cannot be another host; it stands in the server
    // text's second line.
    QString targetProblem;
    CycleShown shown;
    WakeMemory wake;
    ServerStepState serverStep;
    int32_t lingeredMs = 0;  // the completion's linger, stretched and capped
};
