#include "common/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace {

// Characters that force an Exec argument into double quotes.
bool IsReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// Larger files are not ours; reading stops there.
constexpr qint64 kMaxEntryBytes = 1 << 20;

// True when `line` is "key = value" for `key`; `raw` gets the escaped value.
bool ValueOfLine(QStringView line, const QString& key, QString* raw) {
    if (!line.startsWith(key)) return false;
    QStringView rest = line.mid(key.size());
    while (!rest.isEmpty() && rest.front() == u' ') rest = rest.mid(1);
    if (rest.isEmpty() || rest.front() != u'=') return false;
    rest = rest.mid(1);
    while (!rest.isEmpty() && rest.front() == u' ') rest = rest.mid(1);
    *raw = rest.toString();
    return true;
}

// A line without the blanks at its ends and the CR of a CR LF. Not
// QString::trimmed(): that also strips characters such as U+00A0 and U+3000,
// which belong to a value.
QString TrimEntryLine(QStringView line) {
    if (line.endsWith(u'\r')) line.chop(1);
    while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t')) line = line.mid(1);
    while (!line.isEmpty() && (line.back() == u' ' || line.back() == u'\t')) line.chop(1);
    return line.toString();
}

}  // namespace

QList<DesktopKey> LocalisedKeys(const QString& name, const QString& english, const QString& translated) {
    QList<DesktopKey> keys{{name, english}};
    const QString language = QLocale().name().section(u'_', 0, 0);
    if (translated != english && !language.isEmpty() && language != u"C")
        keys.append({name + u'[' + language + u']', translated});
    return keys;
}

QString EscapeDesktopString(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\t') out += QStringLiteral("\\t");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else if (c == u' ' && (i == 0 || i == text.size() - 1)) out += QStringLiteral("\\s");
        else out += c;
    }
    return out;
}

QString UnescapeDesktopString(const QString& raw) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar e = raw[++i];
        if (e == u's') out += u' ';
        else if (e == u'n') out += u'\n';
        else if (e == u't') out += u'\t';
        else if (e == u'r') out += u'\r';
        else if (e == u'\\') out += u'\\';
        else out += QString(c) + e;
    }
    return out;
}

QString QuoteExecArgument(const QString& arg) {
    bool quote = arg.isEmpty();
    for (QChar c : arg) quote = quote || IsReserved(c);
    QString out;
    if (quote) out += u'"';
    for (QChar c : arg) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) out += u'\\';
        out += c;
        // A field code never comes from typed text: every percent sign is literal.
        if (c == u'%') out += u'%';
    }
    if (quote) out += u'"';
    return out;
}

QString ExecValue(const QString& program, const QStringList& args) {
    QString out = QuoteExecArgument(program);
    // GLib looks for the program named by the first word before it turns "%%"
    // into "%", so it would never find a path with "%" in it. A shell started
    // by its own path runs the program instead, with the arguments untouched.
    if (program.contains(u'%')) {
        out = QStringLiteral("/bin/sh -c ") +
              QuoteExecArgument(QStringLiteral("exec \"$0\" \"$@\"")) + u' ' + out;
    }
    for (const QString& a : args) out += u' ' + QuoteExecArgument(a);
    return out;
}

bool FitsDesktopEntry(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f) return false;
    }
    // Lone surrogates would not survive the trip through UTF-8.
    return QString::fromUtf8(text.toUtf8()) == text;
}

int WriteDesktopFile(const QString& path, const QList<DesktopKey>& keys, int executable, int secret) {
    QByteArray body("[Desktop Entry]\n");
    for (const DesktopKey& k : keys) {
        if (!FitsDesktopEntry(k.value)) return -2;
        body += k.name.toUtf8() + '=' + EscapeDesktopString(k.value).toUtf8() + '\n';
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return -1;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return -1;
    QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (secret != 1) mode |= QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable == 1) mode |= QFileDevice::ExeOwner;
    if (executable == 1 && secret != 1) mode |= QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // The mode first: a secret is never readable by others, not even for a moment.
    if (!file.setPermissions(mode) || file.write(body) != body.size() || !file.flush()) {
        file.cancelWriting();
        return -1;
    }
    return file.commit() ? 0 : -1;
}

int ReadDesktopKey(const QString& path, const QString& key, QString* value) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QString text = QString::fromUtf8(file.read(kMaxEntryBytes));
    bool inGroup = false;
    for (QStringView view : QStringView(text).split(u'\n')) {
        const QString line = TrimEntryLine(view);
        if (line.startsWith(u'[')) {
            inGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inGroup || line.startsWith(u'#')) continue;
        QString raw;
        if (!ValueOfLine(line, key, &raw)) continue;
        *value = UnescapeDesktopString(raw);
        return 0;
    }
    return -2;
}
