/*
 * Checks how the program tells an installed copy from a portable one by the folder in its path,
 * and what follows from that. IsInstalledIn compares against folders it is given, IsInstalledCopy
 * against the system's and the configured ones. The answer decides whether desktop entries name a
 * theme icon or a picture beside the program. WindowModulePath also looks at which files exist, so
 * its test builds a small install in a temporary folder and adds modules step by step.
 */
#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

#include <QDir>

#include "entry_support.h"
#include "startup/autorun.h"
#include "common/desktop_entry.h"
#include "common/install_location.h"
#include "common/program_path.h"
#include "ui/desktop_shortcut.h"

// The program's folder must equal a listed one, not merely start with it: /usr/binary and
// /usr/bin/sub both fail against /usr/bin. Doubled slashes, "." and ".." make no difference, nor
// does the file's own name, as zf-copy shows. A relative or empty path is never installed.
TEST(InstallLocation, FolderComparison) {
    // The trailing slash of the second folder is part of the test: /usr/bin/zorbelfink has to
    // match it all the same.
    const QStringList bins = {QStringLiteral("/opt/zf/bin"), QStringLiteral("/usr/bin/")};
    struct Case {
        const char* program;
        bool installed;
    };
    const Case cases[] = {
        {"/usr/bin/zorbelfink", true},
        {"/usr/bin/zf-copy", true},
        {"/opt/zf/bin/zorbelfink", true},
        {"/usr//bin/zorbelfink", true},
        {"/usr/lib/../bin/zorbelfink", true},
        {"/usr/bin/./zorbelfink", true},
        {"/usr/bin/sub/zorbelfink", false},
        {"/usr/binary/zorbelfink", false},
        {"/usr/zorbelfink", false},
        {"/opt/zf/zorbelfink", false},
        {"/home/me/zorbelfink", false},
        {"usr/bin/zorbelfink", false},
        {"zorbelfink", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInstalledIn(QString::fromUtf8(c.program), bins), c.installed) << c.program;
    EXPECT_FALSE(IsInstalledIn(QStringLiteral("/usr/bin/zorbelfink"), {}));
    // A relative folder in the list matches nothing, even where only the leading slash is lacking.
    EXPECT_FALSE(IsInstalledIn(QStringLiteral("/usr/bin/zorbelfink"), {QStringLiteral("usr/bin")}));
}

TEST(InstallLocation, SystemAndConfiguredBinFoldersAreInstalledBuildTreeIsNot) {
    for (const char* bin : {ZF_TEST_INSTALL_BINDIR, "/usr/bin", "/usr/local/bin", "/bin"})
        EXPECT_TRUE(IsInstalledCopy(QString::fromUtf8(bin) + QStringLiteral("/zorbelfink"))) << bin;
    // ProgramPath() is this test program here, so the check holds only while the tests run from
    // outside the bin folders.
    EXPECT_FALSE(IsInstalledCopy(ProgramPath()));
    EXPECT_FALSE(IsInstalledCopy(RecorderPath()));
    EXPECT_FALSE(IsInstalledCopy(QStringLiteral("/usr/sbin/zorbelfink")));
}

// An Icon value without a path is looked up in the icon theme, which suits an installed copy; any
// other copy needs the absolute path of the png in its own folder.
TEST(InstallLocation, EntriesNameTheThemeIconOnlyForAnInstalledCopy) {
    TempHome temp;
    ASSERT_TRUE(temp.ok());
    struct Case {
        QString program;
        QString icon;
    };
    const Case cases[] = {
        {QStringLiteral("/usr/bin/zorbelfink"), QStringLiteral("zorbelfink")},
        {QStringLiteral(ZF_TEST_INSTALL_BINDIR "/zorbelfink"), QStringLiteral("zorbelfink")},
        {RecorderPath(), FolderOf(RecorderPath()) + QStringLiteral("zorbelfink.png")},
        {QStringLiteral("/home/me/apps/zorbelfink"), QStringLiteral("/home/me/apps/zorbelfink.png")},
    };
    const QString desktop = temp.home() + QStringLiteral("/Desktop");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        EXPECT_EQ(DesktopIconValue(c.program), c.icon);
        const QString autorun = temp.scratch() + QStringLiteral("/autorun.desktop");
        // Every row writes to the same autostart file, so a failed write must end the test: the
        // checks below would otherwise read the entry of the row before.
        ASSERT_EQ(StoreAutorunEntryAt(autorun, c.program, QStringLiteral("server 10.0.0.5 ")), 0);
        ASSERT_EQ(CreateDesktopShortcutAt(desktop, c.program, QStringLiteral("10.0.0.5"), QStringLiteral("server 10.0.0.5 ")), 0);
        for (const QString& file : {autorun, desktop + QStringLiteral("/zorbelfink 10.0.0.5.desktop")}) {
            QString icon;
            EXPECT_EQ(ReadDesktopKey(file, QStringLiteral("Icon"), &icon), 0) << file.toStdString();
            EXPECT_EQ(icon, c.icon) << file.toStdString();
            EXPECT_EQ(DesktopFileProblems(file), QString()) << file.toStdString();
        }
    }
}

// The window module is looked for only where the program's own folder says:
// an installed copy in its library folder, a portable one beside itself, or,
// with none there, in the library folder of the prefix it was installed to.
TEST(InstallLocation, WindowModuleFollowsTheProgramsOwnFolder) {
    TempHome temp;
    ASSERT_TRUE(temp.ok());
    const QString module = QStringLiteral("zorbelfink-window.so");
    const QString fromBin = QStringLiteral(ZF_TEST_MODULE_FROM_BINDIR);
    // The value is appended to several bin folders, which works only if it is relative. With
    // "../lib/zf", for example, /usr/bin/ would lead to /usr/lib/zf.
    ASSERT_FALSE(QDir::isAbsolutePath(fromBin)) << fromBin.toStdString();
    const QString prefix = temp.scratch() + QStringLiteral("/prefix");
    const QString libFolder = QDir::cleanPath(prefix + QStringLiteral("/bin/") + fromBin);
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(libFolder));
    const QString portable = temp.scratch() + QStringLiteral("/portable");
    ASSERT_TRUE(QDir().mkpath(portable));
    // An empty file is enough, since the module is looked for but not loaded here. The result is
    // returned so that the test body itself can stop on a failure.
    auto touch = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(touch(libFolder + u'/' + module));

    struct Case {
        QString program;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("/usr/bin/zorbelfink"), QDir::cleanPath(QStringLiteral("/usr/bin/") + fromBin) + u'/' + module},
        {QStringLiteral(ZF_TEST_INSTALL_BINDIR "/zorbelfink"),
         QDir::cleanPath(QStringLiteral(ZF_TEST_INSTALL_BINDIR "/") + fromBin) + u'/' + module},
        // Nothing beside a copy and nothing below its parent: it names the place beside it.
        {portable + QStringLiteral("/zorbelfink"), portable + u'/' + module},
        // Another prefix: the module of that install.
        {prefix + QStringLiteral("/bin/zorbelfink"), libFolder + u'/' + module},
    };
    // These rows must run before a module is put into prefix/bin, because the last one expects the
    // module from the library folder.
    for (const Case& c : cases) EXPECT_EQ(WindowModulePath(c.program), c.expected) << c.program.toStdString();

    // A module beside a portable copy wins over one in the library folder,
    // and the current folder never counts.
    ASSERT_TRUE(touch(prefix + QStringLiteral("/bin/") + module));
    EXPECT_EQ(WindowModulePath(prefix + QStringLiteral("/bin/zorbelfink")), prefix + QStringLiteral("/bin/") + module);
    const QString before = QDir::currentPath();
    // The current folder now holds a module, so a lookup that resolved relative program paths
    // against it would find one. The empty results below show that it does not.
    ASSERT_TRUE(QDir::setCurrent(prefix + QStringLiteral("/bin")));
    for (const char* relative : {"zorbelfink", "./zorbelfink", "bin/../zorbelfink", ""})
        EXPECT_EQ(WindowModulePath(QString::fromUtf8(relative)), QString()) << relative;
    // The current folder belongs to the whole process, so later tests would otherwise start in
    // this temporary one.
    QDir::setCurrent(before);
}
