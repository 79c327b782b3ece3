// The keywords are documented in four places besides the parser: the README,
// the manual page, the bash completion and the usage (standard_options_test).
// Each must name exactly the keywords the parser knows.
#include <gtest/gtest.h>

#include "qstring_print.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdio>

#include "startup/command_line.h"

namespace {

QString SourceText(const char* relative) {
    QFile file(QStringLiteral(ZF_SOURCE_DIR "/") + QLatin1String(relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return QString::fromUtf8(file.readAll());
}

// Sorted and joined, so that a failure shows the words.
QString Sorted(QStringList list) {
    list.sort();
    return list.join(u' ');
}

// The lines of `text` after the line `heading`, up to the next line that
// starts with `nextHeading`.
QStringList Section(const QString& text, const QString& heading, const QString& nextHeading) {
    const QStringList lines = text.split(u'\n');
    const qsizetype at = lines.indexOf(heading);
    EXPECT_GE(at, 0) << heading.toStdString();
    QStringList out;
    for (qsizetype i = at + 1; at >= 0 && i < lines.size() && !lines[i].startsWith(nextHeading); ++i)
        out.append(lines[i]);
    return out;
}

// Runs the completion function for `words` (the last one being completed).
QStringList Complete(const QStringList& words) {
    QTemporaryFile script;
    EXPECT_TRUE(script.open());
    QString body = QStringLiteral("source '" ZF_SOURCE_DIR "/packaging/zorbelfink.bash-completion'\n"
                                  "complete -p zorbelfink >/dev/null || exit 3\nCOMP_WORDS=(");
    for (const QString& w : words) body += u'\'' + w + QStringLiteral("' ");
    body += QStringLiteral(")\nCOMP_CWORD=%1\n_zorbelfink\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n")
                .arg(words.size() - 1);
    script.write(body.toUtf8());
    script.flush();
    const QByteArray command = "bash " + QFile::encodeName(script.fileName());
    std::FILE* pipe = popen(command.constData(), "r");
    EXPECT_NE(pipe, nullptr);
    QByteArray out;
    char buffer[4096];
    size_t got = 0;
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, static_cast<qsizetype>(got));
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << out.toStdString();
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(DocumentedKeywords, ReadmeTable) {
    QStringList named;
    for (const QString& line : Section(SourceText("README.md"), QStringLiteral("## Keywords"), QStringLiteral("## "))) {
        if (!line.startsWith(QStringLiteral("| `"))) continue;
        const QString firstCell = line.section(u'|', 1, 1);
        for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("`([^`]+)`")).globalMatch(firstCell))
            named.append(m.captured(1));
    }
    EXPECT_EQ(Sorted(named), Sorted(KeywordNames()));
}

TEST(DocumentedKeywords, ManualPageKeywordList) {
    // Each entry is a .TP paragraph whose tag line names the keyword and its
    // aliases outside the quoted parts (the quoted parts hold the values).
    const QStringList lines =
        Section(SourceText("packaging/zorbelfink.1.in"), QStringLiteral(".SH KEYWORDS"), QStringLiteral(".SH "));
    QStringList named;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != u".TP") continue;
        QString tag = lines[i + 1];
        tag.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
        QStringList words = tag.split(u' ', Qt::SkipEmptyParts);
        ASSERT_FALSE(words.isEmpty());
        words.removeFirst();  // the font macro
        named.append(words);
    }
    EXPECT_EQ(Sorted(named), Sorted(KeywordNames()));
}

TEST(DocumentedKeywords, BashCompletion) {
    // "?" and "/?" would be glob patterns on a shell line; "help" stands for them.
    QStringList keywords = KeywordNames();
    keywords.removeAll(QStringLiteral("?"));
    keywords.removeAll(QStringLiteral("/?"));
    const QStringList options = {"--help", "--version", "-h", "-V"};
    struct Case {
        QStringList words;
        QStringList expected;
    };
    const Case cases[] = {
        {{"zorbelfink", ""}, keywords + options},
        {{"zorbelfink", "server", "10.0.0.1", ""}, keywords},
        {{"zorbelfink", "SER"}, {"server", "server_ip", "server_mac", "service"}},
        {{"zorbelfink", "service", ""}, {}},
        {{"zorbelfink", "password", ""}, {}},
        {{"zorbelfink", "--h"}, {"--help"}},
        {{"zorbelfink", "-V"}, {"-V"}},
        {{"zorbelfink", "-v"}, {}},
        {{"zorbelfink", "slow", "-"}, {}},
        {{"zorbelfink", "border", ""}, {"0", "1", "2", "3"}},
        {{"zorbelfink", "WINDOW", "1"}, {"1"}},
        {{"zorbelfink", "mac", ""}, {}},
        {{"zorbelfink", "color", ""}, {}},
        {{"zorbelfink", "color", "$FFFFFF", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(u' ').toStdString());
        EXPECT_EQ(Sorted(Complete(c.words)), Sorted(c.expected));
    }
}
