/*
 * Checks the options answered before normal parsing: the help and version words, honoured only as
 * the first parameter, and the texts they print. PrintStandardOption returns 0 when it answered,
 * -1 when the words are not its own and 1 when writing failed. The remaining tests hold the usage
 * text against the parser's keyword list and show that ParseCommandLine reports other dash words
 * as unknown.
 */
#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

#include "startup/command_line.h"
#include "common/settings.h"
#include "startup/standard_options.h"

namespace {

// What PrintStandardOption wrote, through a memory stream.
struct Printed {
    bool handled = false;
    QString text;
    QString err;
};

// Status 1, a write error, cannot be expected on a memory stream, so it fails the test here
// instead of passing as "not handled".
Printed Print(const QStringList& params) {
    char* buffer = nullptr;
    char* errBuffer = nullptr;
    size_t size = 0, errSize = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    std::FILE* err = open_memstream(&errBuffer, &errSize);
    Printed p;
    const int status = PrintStandardOption(params, out, err);
    EXPECT_TRUE(status == -1 || status == 0) << status;
    p.handled = status == 0;
    // A memory stream's buffer and size are valid only after a flush or close, so both streams are
    // closed before they are read; the buffers then belong to the caller, who frees them.
    std::fclose(out);
    std::fclose(err);
    p.text = QString::fromUtf8(buffer, static_cast<qsizetype>(size));
    p.err = QString::fromUtf8(errBuffer, static_cast<qsizetype>(errSize));
    std::free(buffer);
    std::free(errBuffer);
    return p;
}

// Keeps the tokens the parser does not know, in order, and drops its other reports, so a test can
// compare the whole list.
class UnknownRecorder : public ParserHooks {
public:
    QStringList unknown;
    int ReadAutorun(QString*) override { return -1; }
    void ReportUnknown(const QString& token) override { unknown.append(token); }
    void ReportNumber(const QString&, const QString&) override {}
    void ShowHelp() override {}
};

}  // namespace

TEST(StandardOptions, OnlyTheFourExactWordsInFirstPlaceAreAnswered) {
    enum Answer { None, Usage, Version };
    struct Case {
        QStringList params;
        Answer answer;
    };
    // Only the first parameter decides, and it must match exactly, case included: "-V --help"
    // prints the version, while quotes, a leading space or "=1" make it a different word.
    const Case cases[] = {
        {{"--help"}, Usage},
        {{"-h"}, Usage},
        {{"--version"}, Version},
        {{"-V"}, Version},
        {{"--help", "server", "10.0.0.1"}, Usage},
        {{"-V", "--help"}, Version},
        {{}, None},
        {{""}, None},
        {{"-x"}, None},
        {{"-v"}, None},
        {{"-H"}, None},
        {{"--HELP"}, None},
        {{"--Version"}, None},
        {{"--help=1"}, None},
        {{"---help"}, None},
        {{"--"}, None},
        {{"-"}, None},
        {{"\"--help\""}, None},
        {{" --help"}, None},
        {{"help"}, None},
        {{"server", "10.0.0.1", "--help"}, None},
        {{"gui", "-V"}, None},
    };
    const QString usage = UsageText();
    const QString version = VersionText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.join(u'|').toStdString());
        const Printed p = Print(c.params);
        EXPECT_EQ(p.handled, c.answer != None);
        // A refusal must also write nothing: the normal start follows, and stray output would mix
        // with it.
        EXPECT_EQ(p.text, c.answer == Usage ? usage : c.answer == Version ? version : QString());
        EXPECT_EQ(p.err, QString());
    }
}

TEST(StandardOptions, VersionNamesTheBuildsVersionThenTheRunningQt) {
    // The window titles carry the version too; both must name the same release.
    const QString release = kProgramVersion.mid(1);
    // qVersion() is the Qt loaded at run time, which may differ from the one compiled against. The
    // first character of kProgramVersion is dropped, and the pattern below then requires the line
    // to go on with digits.
    EXPECT_EQ(VersionText(), QStringLiteral("zorbelfink ") + release + QStringLiteral("\nQt ") +
                                 QLatin1String(qVersion()) + u'\n');
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^zorbelfink \\d+\\.\\d+\nQt 6\\.\\d+\\.\\d+\n$"))
                    .match(VersionText())
                    .hasMatch())
        << VersionText().toStdString();
}

// /dev/full opens normally but every write fails for lack of space. Text that fits the stdio
// buffer fails only when flushed, so PrintStandardOption must flush and check before it returns;
// the fclose here would come too late to change its status.
TEST(StandardOptions, AnAnswerThatCannotBeWrittenIsAFailure) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        char* errBuffer = nullptr;
        size_t errSize = 0;
        std::FILE* err = open_memstream(&errBuffer, &errSize);
        EXPECT_EQ(PrintStandardOption({QLatin1String(option)}, full, err), 1);
        std::fclose(full);
        std::fclose(err);
        EXPECT_EQ(std::string(errBuffer, errSize), "zorbelfink: write error: No space left on device\n");
        std::free(errBuffer);
    }
}

TEST(StandardOptions, UsageListsEveryKeywordOnceAndPointsFurther) {
    const QString usage = UsageText();
    const QStringList lines = usage.split(u'\n');
    EXPECT_TRUE(usage.startsWith(QStringLiteral("Usage: zorbelfink ")));
    EXPECT_TRUE(usage.contains(QStringLiteral("zorbelfink help")));
    EXPECT_TRUE(usage.contains(QStringLiteral("man zorbelfink")));
    for (const char* option : {"-h, --help", "-V, --version"}) EXPECT_TRUE(usage.contains(QLatin1String(option)));
    for (const QString& line : lines) EXPECT_LE(line.size(), 79) << line.toStdString();

    // A keyword line starts with two spaces and the keyword; aliases are named
    // in its "(also ...)" part.
    QStringList named;
    qsizetype at = lines.indexOf(QStringLiteral("Keywords (any case):"));
    // Without the heading indexOf gives -1, and mid(0) would read the whole text as keywords, so
    // the test stops here.
    ASSERT_GE(at, 0);
    for (const QString& line : lines.mid(at + 1)) {
        // The first empty line ends the keyword block.
        if (line.isEmpty()) break;
        named.append(line.trimmed().section(u' ', 0, 0));
        // "(also a b and c)" at the end of a line yields a, b and c: the split takes " and "
        // before a single space.
        const QRegularExpressionMatch also =
            QRegularExpression(QStringLiteral("\\(also (.*)\\)$")).match(line);
        if (also.hasMatch())
            for (const QString& word : also.captured(1).split(QRegularExpression(QStringLiteral(" and | "))))
                named.append(word);
    }
    QStringList expected = KeywordNames();
    expected.sort();
    named.sort();
    // Sorted lists are equal only when each word occurs equally often, so a missing, extra or
    // repeated keyword fails.
    EXPECT_EQ(named, expected);
}

TEST(StandardOptions, OtherDashWordsAreUnknownParameters) {
    const QStringList words = {"-x", "-v", "--HELP", "--help=1", "--verbose", "-"};
    for (const QString& word : words) {
        // Fresh objects for each word, so the recorded list can hold that word alone.
        Settings s;
        UnknownRecorder hooks;
        ParseCommandLine(s, {QStringLiteral("server"), QStringLiteral("10.0.0.1"), word}, hooks);
        EXPECT_EQ(hooks.unknown, QStringList{word});
        // The unknown word does not disturb the address read before it.
        EXPECT_EQ(s.serverAddress, QStringLiteral("10.0.0.1"));
    }
    // Not first, the standard options are unknown parameters like any other.
    Settings s;
    UnknownRecorder hooks;
    ParseCommandLine(s, {QStringLiteral("gui"), QStringLiteral("--help"), QStringLiteral("-V")}, hooks);
    EXPECT_EQ(hooks.unknown, (QStringList{QStringLiteral("--help"), QStringLiteral("-V")}));
}
