#pragma once
// A run as the user sees it when the router does not answer and the server
// does, grabbed on a light and a dark theme for a person to look at: the LEDs
// must tell red from green by their marks as well as their colours.
#include <QDir>
#include <QImage>
#include <QString>

#include "sequence/led_words.h"
#include "sequence/run_events.h"
#include "tests/ui/dark_palette.h"
#include "tests/ui/sample_settings.h"
#include "ui/status_window.h"

// Saves artifacts/status_run_marks`suffix`.png and status_run_marks_dark`suffix`.png;
// gives the light grab.
inline QImage GrabRunWithRedRouter(const QString& suffix) {
    StatusWindow window(SampleSettings(0), 0);
    RunEvents events;
    events.Listen(window);
    const auto led = [&events](Role role, int image, const QString& subject, const QString& why) {
        events.ShowLed(role, image, LedWords(subject, image, why));
    };
    led(RoleAdapter, LedGreen, LedSubject(LedAdapter, {}), "a local address matches 192.168.*.*");
    led(RoleRouter, LedRed, LedSubject(LedRouter, "192.168.0.1"), "no answer within 1.2 s");
    led(RoleServer, LedGreen, LedSubject(LedServer, "192.168.0.6"), AnsweredWords(3));
    events.ShowText(RoleAdapter, "mediabox 192.168.0.23\r\n1 adapter(s)");
    events.ShowText(RoleServer, "ping 3");
    events.ShowProgress(800);
    const QString dir = QStringLiteral(ZF_ARTIFACT_DIR);
    QDir().mkpath(dir);
    const QImage light = window.Window()->grab().toImage();
    light.save(dir + "/status_run_marks" + suffix + ".png");
    window.Window()->setPalette(DarkPalette());
    window.Window()->grab().toImage().save(dir + "/status_run_marks_dark" + suffix + ".png");
    return light;
}
