/*
 * Filters Qt's log output through one handler with two phases. After HoldQtMessages, Handle queues
 * messages, except fatal ones; ReleaseQtMessages then sets the screen flag, replays the queue in
 * order and lets later messages go straight to Pass. Both ways end in Passes, which decides
 * whether the earlier handler in g_default gets the message.
 */
#include "startup/qt_messages.h"

#include <QList>
#include <QtGlobal>
#include <cstring>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
    // Copies, since the pointers in Qt's context need not outlive the handler call.
    QByteArray file, function;
    int line;
};

QtMessageHandler g_default = nullptr;
bool g_holding = true;
bool g_screen = false;
QList<HeldMessage> g_held;

bool FromQt(const char* category) { return category && std::strncmp(category, "qt.", 3) == 0; }

bool Passes(QtMsgType type, const char* category, const QString& message) {
    // Critical and fatal messages skip the filters below, so a lacking screen cannot hide them.
    if (type == QtFatalMsg || type == QtCriticalMsg) return true;
    if (HarmlessQtMessage(category, message)) return false;
    if (g_screen) return true;
    return !FromQt(category) && !message.startsWith(QLatin1String("QStandardPaths:"));
}

void Pass(const HeldMessage& m) {
    // The context only points into `m`. Empty strings turn back into null, as the copies made in
    // Handle cannot tell the two apart.
    QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                               m.function.isEmpty() ? nullptr : m.function.constData(),
                               m.category.isEmpty() ? nullptr : m.category.constData());
    if (Passes(m.type, context.category, m.text)) g_default(m.type, context, m.text);
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    HeldMessage m{type, context.category, message, context.file, context.function, context.line};
    // A fatal message ends the process: it cannot wait.
    if (g_holding && type != QtFatalMsg) {
        g_held.append(m);
        return;
    }
    Pass(m);
}

}  // namespace

bool HarmlessQtMessage(const char* category, const QString& message) {
    // The runtime folder is only Qt's cache of sockets; our files live elsewhere.
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return true;
    // Wayland leaves the focus to the compositor; showing the window asks anyway.
    if (category && std::strcmp(category, "qt.qpa.wayland") == 0 &&
        message.startsWith(QLatin1String("Wayland does not support QWindow::requestActivate()")))
        return true;
    return false;
}

void HoldQtMessages() {
    g_holding = true;
    g_held.clear();
    QtMessageHandler previous = qInstallMessageHandler(Handle);
    // On a second call the earlier handler is Handle itself; storing it would make Pass call
    // Handle without end.
    if (previous != Handle) g_default = previous;
}

void ReleaseQtMessages(bool screen) {
    g_screen = screen;
    g_holding = false;
    // The queue is moved out and holding is already off, so a message raised during the replay
    // cannot change the list being walked.
    const QList<HeldMessage> held = std::move(g_held);
    g_held.clear();
    for (const HeldMessage& m : held) Pass(m);
}
