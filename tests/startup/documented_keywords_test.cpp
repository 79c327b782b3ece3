// The keywords are documented in four places besides the parser: the README,
// the manual page, the bash completion and the usage (standard_options_test).
// Each must name exactly the keywords the parser knows.
#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>

#include "startup/command_line.h"
#include "startup/standard_options.h"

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

// Runs the completion function for `words` (the last one being completed);
// `prelude` is bash run after the completion file is read.
QStringList Complete(const QStringList& words, const QString& prelude = QString()) {
    QTemporaryFile script;
    EXPECT_TRUE(script.open());
    QString body = QStringLiteral("source /usr/share/bash-completion/bash_completion || exit 4\n"
                                  "source '" ZF_SOURCE_DIR "/packaging/zorbelfink.bash-completion'\n"
                                  "complete -p zorbelfink >/dev/null || exit 3\n") +
                   prelude + QStringLiteral("\nCOMP_WORDS=(");
    // The line as typed: readline's words, the ":" parts without spaces
    QString line;
    for (qsizetype i = 0; i < words.size(); ++i) {
        body += u'\'' + words[i] + QStringLiteral("' ");
        if (i > 0 && words[i] != u':' && words[i - 1] != u':') line += u' ';
        line += words[i];
    }
    body += QStringLiteral(")\nCOMP_CWORD=%1\nCOMP_LINE='%2'\nCOMP_POINT=%3\n_zorbelfink\n"
                           "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                .arg(words.size() - 1)
                .arg(line)
                .arg(line.size());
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

// The value completion reads no file of this machine (bash reads /etc/hosts
// for a HOSTFILE it cannot read, so an empty one).
const QString kNoFiles = QStringLiteral(
    "HOSTFILE=/dev/null _zorbelfink_ssh_config=/dev/null _zorbelfink_ethers_file=/nonexistent "
    "_zorbelfink_neighbour_file=/nonexistent");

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

// --help sends the reader to a section of the manual page for what the
// capability gives; that section must exist, and the README's counterpart
// must say the same limits.
TEST(DocumentedKeywords, HelpPointsToTheManualsCapabilitySection) {
    const QRegularExpression pointer(QStringLiteral("in the manual page under ([A-Z][A-Z ]+[A-Z])\\."));
    const QRegularExpressionMatch named = pointer.match(QString(UsageText()).replace(u'\n', u' '));
    ASSERT_TRUE(named.hasMatch()) << UsageText().toStdString();
    const QStringList section = Section(SourceText("packaging/zorbelfink.1.in"),
                                        QStringLiteral(".SH ") + named.captured(1), QStringLiteral(".SH "));
    const QString text = section.join(u' ');
    EXPECT_TRUE(text.contains(QStringLiteral("setcap cap_net_raw+ep"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("neighbour entry"))) << text.toStdString();
    EXPECT_TRUE(SourceText("README.md").contains(QStringLiteral("What `cap_net_raw` buys on a real LAN")));
}

TEST(DocumentedKeywords, BashCompletion) {
    // "?" and "/?" would be glob patterns on a shell line; "help" stands for them.
    QStringList keywords = KeywordNames();
    keywords.removeAll(QStringLiteral("?"));
    keywords.removeAll(QStringLiteral("/?"));
    const QStringList options = {"--help", "--version", "-h", "-V", "listen"};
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
        {{"zorbelfink", "color", ""}, {}},
        {{"zorbelfink", "color", "$FFFFFF", ""}, {}},
        {{"zorbelfink", "lis"}, {"listen"}},
        {{"zorbelfink", "listen", ""}, {"timeout", "wakeport"}},
        {{"zorbelfink", "LISTEN", "w"}, {"wakeport"}},
        {{"zorbelfink", "listen", "timeout", ""}, {}},
        {{"zorbelfink", "server", "listen", ""}, keywords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(u' ').toStdString());
        EXPECT_EQ(Sorted(Complete(c.words, kNoFiles)), Sorted(c.expected));
    }
}

// Host names after server and router, /etc/ethers names and known MACs after
// mac, from small files in place of /etc/hosts, ssh's known hosts, /etc/ethers
// and the neighbour table. Readline hands a MAC over in parts split at ":",
// and takes back only what follows the last one.
TEST(DocumentedKeywords, BashCompletionOfValues) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("hosts",
          "127.0.0.1 localhost\n::1 ip6-localhost ip6-loopback\n"
          "198.51.100.2\tnas nas.home   # the file server\n198.51.100.1 gateway\n#198.51.100.9 old\n");
    write("known_hosts", "zf-box.example,198.51.100.5 ssh-ed25519 AAAA\n|1|hashed ssh-ed25519 AAAA\n");
    write("ssh_config", ("UserKnownHostsFile " + dir.filePath(QStringLiteral("known_hosts")) + u'\n').toUtf8());
    write("ethers", "02:5E:10:00:00:02 nas\n# 02:5E:10:00:00:09 gone\n02:5E:10:00:00:03 printer\n");
    write("arp",
          "IP address       HW type     Flags       HW address            Mask     Device\n"
          "198.51.100.7     0x1         0x2         02:5e:10:00:00:07     *        veth0\n"
          "198.51.100.8     0x1         0x0         00:00:00:00:00:00     *        veth0\n");
    const QString files = QStringLiteral("HOSTFILE='%1/hosts' _zorbelfink_ssh_config='%1/ssh_config' "
                                         "_zorbelfink_ethers_file='%1/ethers' "
                                         "_zorbelfink_neighbour_file='%1/arp'")
                              .arg(dir.path());
    const QStringList macs = {"02:5E:10:00:00:02", "02:5E:10:00:00:03", "02:5E:10:00:00:07"};
    struct Case {
        QStringList words;
        QStringList expected;
    };
    const Case cases[] = {
        {{"zorbelfink", "server", ""},
         {"198.51.100.5", "gateway", "ip6-localhost", "ip6-loopback", "localhost", "nas", "nas.home", "zf-box.example"}},
        {{"zorbelfink", "router", "zf"}, {"zf-box.example"}},
        {{"zorbelfink", "SERVER_IP", "n"}, {"nas", "nas.home"}},
        {{"zorbelfink", "router", "g"}, {"gateway"}},
        {{"zorbelfink", "mac", ""}, macs + QStringList{"nas", "printer"}},
        {{"zorbelfink", "server_mac", "p"}, {"printer"}},
        {{"zorbelfink", "mac", "02", ":", "5E", ":", "10", ":", "00", ":", "00", ":", "0"}, {"02", "03", "07"}},
        {{"zorbelfink", "mac", "02", ":"}, {"5E:10:00:00:02", "5E:10:00:00:03", "5E:10:00:00:07"}},
        {{"zorbelfink", "mac", "02", ":", "5E", ":", "10", ":", "00", ":", "00", ":"}, {"02", "03", "07"}},
        {{"zorbelfink", "server", "nas", "mac", "02", ":", "5E", ":", "10", ":", "00", ":", "00", ":", ""},
         {"02", "03", "07"}},
        // after the value, keywords again
        {{"zorbelfink", "mac", "02", ":", "5E", ":", "10", ":", "00", ":", "00", ":", "02", "s"},
         {"server", "server_ip", "server_mac", "service", "slow", "status"}},
        {{"zorbelfink", "adapter", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(u' ').toStdString());
        EXPECT_EQ(Sorted(Complete(c.words, files)), Sorted(c.expected));
    }
    // Where ":" breaks no words (as bash-completion suggests), the whole MAC.
    EXPECT_EQ(Sorted(Complete({"zorbelfink", "mac", "02:5E:10:00:00:0"},
                              files + QStringLiteral("\nCOMP_WORDBREAKS=${COMP_WORDBREAKS//:}"))),
              Sorted(macs));
    // Missing files give no values and no error.
    EXPECT_EQ(Complete({"zorbelfink", "mac", ""}, kNoFiles), QStringList());
    EXPECT_EQ(Complete({"zorbelfink", "server", ""}, kNoFiles), QStringList());
}
