#include "ui/modal_dialog.h"

#include <QDialog>
#include <QSocketNotifier>

#include "common/stop_signals.h"

int ExecUntilStopped(QDialog& dialog) {
    if (StopRequested()) return QDialog::Rejected;
    // The dialog's own event loop is the only one running: it must watch the
    // signal descriptor itself, or the signal waits until the dialog closes.
    const int descriptor = StopSignalDescriptor();
    QSocketNotifier* notifier = nullptr;
    if (descriptor >= 0) {
        notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, &dialog);
        QObject::connect(notifier, &QSocketNotifier::activated, &dialog, [&dialog] {
            if (StopRequested()) dialog.done(QDialog::Rejected);
        });
    }
    const int result = dialog.exec();
    delete notifier;
    return StopRequested() ? static_cast<int>(QDialog::Rejected) : result;
}
