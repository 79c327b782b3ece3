#include "resources/help_text.h"

#include <QFile>

const QByteArray& HelpTextBlock() {
    static const QByteArray block = [] {
        QFile file(QStringLiteral(":/help/help.txt"));
        if (!file.open(QIODevice::ReadOnly)) return QByteArray();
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
