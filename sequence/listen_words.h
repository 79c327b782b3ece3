#pragma once
// The lines of listen mode: each magic packet that arrived, whom it is for,
// and what the listener can and cannot see.
#include <QList>
#include <QString>
#include <QStringList>

#include "probes/magic_listener.h"
#include "probes/wake_on.h"
#include "sequence/listen_pace.h"

// "eth0: magic packet for 02:00:0A:0B:0C:0D, for this machine (eth0), from
// 02:00:00:00:00:01 198.51.100.1 to UDP port 9, SecureOn password of 6 bytes"
// after `when`. A password's length is told, never its bytes.
QString SightingLine(const QString& when, const MagicSighting& sighting, const QList<LinkFacts>& links);

// "… 5321 more magic packet(s) for 02:00:0A:0B:0C:0D, from 3 sender(s)" after
// `when`: a second of a flood in one line (one MAC named, or how many).
QString SummaryLine(const QString& when, const ListenSummary& summary);

// What is watched and what is not, one line each.
QStringList ListenPlanLines(const ListenPlan& plan);
