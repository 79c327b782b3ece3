#pragma once
// The window module: everything that needs Qt's GUI libraries (QApplication,
// the status window, message boxes, the help viewer, the clipboard) lives in
// zorbelfink-window.so, which the program loads only when a run may show a
// window. Its one entry point takes a plain record of what it needs; the run
// core comes back in through ScreenSide (startup/screen_side.h).
#include <QString>
#include <QStringList>

#include "startup/platform_choice.h"

class ScreenSide;

// What the module is handed. `build` is the program's version: a module of
// another release refuses to run.
struct WindowCall {
    const char* build = nullptr;
    int qtArgc = 0;
    char** qtArgv = nullptr;
    const QStringList* params = nullptr;
    const PlatformChoice* platform = nullptr;
    // The run once Qt has started: `side` is null when the display refused Qt
    // and the run is headless after all; `noScreenWhy` what the user can mend.
    int (*runSequence)(const QStringList& params, ScreenSide* side, const QString& noScreenWhy) = nullptr;
};

// The module's entry point, and its name for dlsym. Gives the exit code, or
// kWrongBuild when `call->build` is not the module's own release.
extern "C" int zorbelfink_window_main(const WindowCall* call);
inline constexpr const char kWindowEntryName[] = "zorbelfink_window_main";
inline constexpr int kWrongBuild = -1;

using WindowEntry = int (*)(const WindowCall*);

// Loads the module at `path` (see WindowModulePath) once, bound at once.
// Gives its entry, or null with `*problem` saying why (dlerror's words).
WindowEntry LoadWindowModule(const QString& path, QString* problem);
