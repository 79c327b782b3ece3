#pragma once
// What a script learns from a run with `status`: the command line is checked
// before the run starts, and the exit code tells how the run ended. Without
// `status` the exit code is always 0.
#include <QString>
#include <QStringList>
#include <functional>

#include "common/settings.h"
#include "sequence/probe_port.h"
#include "sequence/stage.h"

// The ends of a run; each value is its exit code under `status`.
enum RunEnd {
    RunAnswered = 0,        // the server answered
    RunTimedOut = 1,        // `timeout` passed first
    RunBadCommandLine = 2,  // unknown parameter, bad server, router or MAC
    RunIncurable = 3,       // no ICMP socket, or no magic packet could be sent
    RunQuit = 4,            // Escape, the window's close box, the exit button
};

// The end that the cycle's last stage stands for.
RunEnd EndOfCycle(Stage stage);

// 0 without `status`. With it: 128 + the stop signal when one arrived
// (130 SIGINT, 143 SIGTERM, 129 SIGHUP), else the end's code.
int ExitCode(int exitStatus, RunEnd end, int stopSignal);

// "SIGTERM" and the other stop signals by name.
QString SignalName(int signal);

// What makes a run-mode command line bad for a script, one word each: no
// server, a server or router that is neither an address nor a host name, a
// MAC that is neither six hex pairs nor a name that `ethersMac` knows (no MAC
// at all is no fault: the server's entry in /etc/ethers may serve, or the
// run only waits), a MAC that no device has, a SecureOn password that is not
// 4 or 6 bytes, and a server address whose `roleOf` is this machine (it would
// answer at once and tell the script that a server is awake that was never
// woken) or a broadcast address (no single host answers it: the run would
// wait for ever).
QStringList CommandLineFaults(const Settings& settings,
                              const std::function<QString(const QString&)>& ethersMac,
                              const std::function<TargetRole(const IpAddress&)>& roleOf);
