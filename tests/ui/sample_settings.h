#pragma once
// Settings that fill every field of the window, for the widget tests.
#include "common/settings.h"

inline Settings SampleSettings(int configMode, int historyOn = 0) {
    Settings s;
    s.adapterPattern = QStringLiteral("192.168.*.*");
    s.routerAddress = QStringLiteral("192.168.0.1");
    s.serverAddress = QStringLiteral("192.168.0.6");
    s.macAddress = QStringLiteral("d0:50:99:48:e1:9d");
    s.retryMs = 1200;
    s.otherParameters = QStringLiteral("history");
    s.configMode = configMode;
    s.historyOn = historyOn;
    return s;
}
