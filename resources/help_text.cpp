#include "resources/help_text.h"

#include <QCoreApplication>
#include <QFile>

const QByteArray& HelpTextBlock() {
    static const QByteArray block = [] {
        // The catalogue of the user's language names its own help text
        // ("help_de.txt"); without one, or without that file, it is English.
        const QString name = QCoreApplication::translate("HelpText", "help.txt");
        QFile file(QStringLiteral(":/help/") + name);
        if (!file.open(QIODevice::ReadOnly)) file.setFileName(QStringLiteral(":/help/help.txt"));
        if (!file.isOpen() && !file.open(QIODevice::ReadOnly)) return QByteArray();
        return file.readAll();
    }();
    return block;
}

int PrintHelpText(std::FILE* out) {
    QByteArray text = HelpTextBlock();
    text.replace("\r\n", "\n");
    const size_t written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), out);
    if (std::fflush(out) != 0) return 1;
    return written == static_cast<size_t>(text.size()) ? 0 : 1;
}
