#include "../../engine/qtprinters.h"
#include "agentfixture.h"
#include "platform/linux/desktopentry.h"
#include "support/childprocess.h"
#include "support/tempdir.h"

namespace brisolo::testing {
namespace {

using linux_backend::XdgAutostart;
using namespace std::chrono_literals;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST_F(AgentOnBus, FirstStartRegistersTheLoginItemOnceAndNeverAgain) {
    startAgent();
    const QString entry = m_login->entryPath();
    EXPECT_EQ(entry, m_configHome + QStringLiteral("/autostart/org.brisolo.Brisolo.desktop"));
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(m_login->enabled());
    EXPECT_EQ(QSettings(m_settingsPath, QSettings::IniFormat).value("loginConfigured"),
              QVariant(true));

    // The user removes the entry; the next start leaves it removed.
    m_agent.reset();
    m_item.reset();
    ASSERT_TRUE(QFile::remove(entry));
    startAgent();
    EXPECT_FALSE(QFile::exists(entry));

    // The menu entry brings it back and takes it away again.
    m_agent->toggleLogin();
    EXPECT_TRUE(m_login->enabled());
    m_agent->toggleLogin();
    EXPECT_FALSE(m_login->enabled());
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(AgentOnBus, AnEntryOfOursEditedByHandIsReadAsItStandsAndRewrittenWhole) {
    startAgent();
    const QString entry = m_login->entryPath();
    writeFile(entry, "[Desktop Entry]\nExec=/somewhere/else\nHidden=true\nX-Mine=1\n");
    m_item->setChecked(AgentDelegate::loginEntry, true);
    EXPECT_FALSE(m_agent->loginItemEnabled());
    m_agent->toggleLogin();
    EXPECT_TRUE(m_login->enabled());
    const auto parsed = linux_backend::parseDesktopEntry(readAll(entry));
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->hidden);
    EXPECT_EQ(linux_backend::execArguments(parsed->exec), QStringList{m_standin});
}

TEST_F(AgentOnBus, ALoginItemThatCannotBeWrittenIsLoggedAndNotTriedAgain) {
    struct Case {
        const char* name;
        std::function<void(QString& configHome)> arrange;
    };
    const Case cases[] = {
        {.name = "autostart is a file",
         .arrange = [](QString& home) { writeFile(home + "/autostart", "x"); }},
        {.name = "configuration folder cannot be made",
         .arrange = [](QString& home) { home = "/proc/self/brisolo-nowhere"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_agent.reset();
        m_item.reset();
        QFile::remove(m_settingsPath);
        c.arrange(m_configHome);
        LogCapture log;
        startAgent();
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Anmeldeobjekt fehlgeschlagen: ")))
            << log.lines()[0].toStdString();
        EXPECT_GT(log.lines()[0].size(), 31);  // with a reason
        EXPECT_EQ(QSettings(m_settingsPath, QSettings::IniFormat).value("loginConfigured"),
                  QVariant(true));
        EXPECT_FALSE(m_login->enabled());

        // The next start does not try again.
        m_agent.reset();
        m_item.reset();
        LogCapture quiet;
        startAgent();
        EXPECT_TRUE(quiet.lines().isEmpty());
    }
}

TEST_F(AgentOnBus, ASettingsFileThatIsGarbageOrUnreadableStillLetsTheAgentStart) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> arrange;
    };
    const Case cases[] = {
        {.name = "binary garbage",
         .arrange =
             [](const QString& path) {
                 static const char garbage[] = "\x00\xff[[[=\n\x01loginConfigured\n=\n";
                 writeFile(path, QByteArray(garbage, sizeof garbage - 1));
             }},
        {.name = "a folder where the file should be",
         .arrange = [](const QString& path) { QDir().mkpath(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_agent.reset();
        m_item.reset();
        QFile::remove(m_configHome + "/autostart/org.brisolo.Brisolo.desktop");
        QDir(m_settingsPath).removeRecursively();
        QFile::remove(m_settingsPath);
        c.arrange(m_settingsPath);
        startAgent();
        // Unknown flag: the registration is tried, and the agent goes on.
        EXPECT_TRUE(m_login->enabled());
        m_ticker.tick();
        m_agent->openUI({3, std::nullopt});
        EXPECT_TRUE(pump([&] { return m_launcher->running(); }));
        endChild();
    }
}

TEST(XdgAutostart, EnabledFollowsTheEntryTheDesktopWillRead) {
    struct Case {
        const char* name;
        QByteArray user;    // empty: no file of the user's
        QByteArray system;  // empty: none in the system folder
        bool enabled;
    };
    const QByteArray plain = "[Desktop Entry]\nType=Application\nExec=/usr/bin/brisolo\n";
    const Case cases[] = {
        {.name = "none", .user = {}, .system = {}, .enabled = false},
        {.name = "ours", .user = plain, .system = {}, .enabled = true},
        {.name = "ours hidden by hand",
         .user = plain + "Hidden=true\n",
         .system = {},
         .enabled = false},
        {.name = "ours switched off by GNOME",
         .user = plain + "X-GNOME-Autostart-enabled=false\n",
         .system = {},
         .enabled = false},
        {.name = "ours edited into garbage",
         .user = "\x01\x02 no group",
         .system = {},
         .enabled = false},
        {.name = "system only", .user = {}, .system = plain, .enabled = true},
        {.name = "system hidden by ours",
         .user = plain + "Hidden=true\n",
         .system = plain,
         .enabled = false},
        {.name = "hidden system copy",
         .user = {},
         .system = plain + "Hidden=true\n",
         .enabled = false},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        const XdgAutostart login(QStringLiteral("org.brisolo.Brisolo"), "/usr/bin/brisolo",
                                 dir.filePath("home"), {dir.filePath("xdg")});
        if (!c.user.isEmpty()) dir.write("home/autostart/org.brisolo.Brisolo.desktop", c.user);
        if (!c.system.isEmpty()) dir.write("xdg/autostart/org.brisolo.Brisolo.desktop", c.system);
        EXPECT_EQ(login.enabled(), c.enabled) << c.name;
    }
}

TEST(XdgAutostart, TheEntryStartsTheExactExecutableWhateverItsName) {
    const QString names[] = {
        QStringLiteral("/usr/bin/brisolo"),
        QStringLiteral("/home/a b/Brisolo Test/brisolo"),
        QStringLiteral("/tmp/quote\"back\\slash`tick$HOME/brisolo"),
        QStringLiteral("/tmp/ümlaut/'single'/brisolo"),
    };
    for (const QString& executable : names) {
        const TempDir dir;
        XdgAutostart login(QStringLiteral("org.brisolo.Brisolo"), executable.toUtf8(),
                           dir.filePath("home"), {dir.filePath("xdg")});
        ASSERT_EQ(login.setEnabled(true), std::nullopt) << executable.toStdString();
        const auto entry = linux_backend::parseDesktopEntry(readAll(login.entryPath()));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->type, QStringLiteral("Application"));
        EXPECT_EQ(linux_backend::execArguments(entry->exec), QStringList{executable})
            << executable.toStdString();
        EXPECT_TRUE(login.enabled());
    }
    // A literal "%" is doubled, as GLib's launcher expands "%%" even between quotes.
    const TempDir dir;
    XdgAutostart percent(QStringLiteral("org.brisolo.Brisolo"), "/tmp/100%/%f",
                         dir.filePath("home"), {});
    ASSERT_EQ(percent.setEnabled(true), std::nullopt);
    EXPECT_TRUE(readAll(percent.entryPath()).contains("Exec=\"/tmp/100%%/%%f\"\n"));
}

TEST(XdgAutostart, APathTheEntryCannotHoldIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        QByteArray executable;
        const char* problem;
    };
    const Case cases[] = {
        {"relative", "brisolo", "Programmpfad unbekannt"},
        {"newline", "/tmp/a\nb", "Steuerzeichen"},
        {"carriage return", "/tmp/a\rb", "Steuerzeichen"},
        {"tab", "/tmp/a\tb", "Steuerzeichen"},
        {"escape",
         "/tmp/a\x1b"
         "[2Jb",
         "Steuerzeichen"},
        {"delete", "/tmp/a\x7f", "Steuerzeichen"},
        {"Latin-1 byte",
         "/tmp/caf\xe9"
         "/brisolo",
         "kein gültiges UTF-8"},
        {"cut sequence", "/tmp/\xc3", "kein gültiges UTF-8"},
        {"overlong slash",
         "/tmp/\xc0\xaf"
         "etc",
         "kein gültiges UTF-8"},
        {"C1 control",
         "/tmp/a\xc2\x85"
         "b",
         "Steuerzeichen"},
        {"bidi override",
         "/tmp/\xe2\x80\xae"
         "oloSirb",
         "Steuerzeichen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        XdgAutostart login(QStringLiteral("org.brisolo.Brisolo"), c.executable,
                           dir.filePath("home"), {});
        const std::optional<QString> problem = login.setEnabled(true);
        ASSERT_TRUE(problem.has_value());
        EXPECT_TRUE(problem->contains(QString::fromUtf8(c.problem))) << problem->toStdString();
        EXPECT_FALSE(QFile::exists(login.entryPath()));
    }
}

TEST(XdgAutostart, RemovingDeletesOursOrHidesTheSystemCopy) {
    const TempDir dir;
    XdgAutostart login(QStringLiteral("org.brisolo.Brisolo"), "/usr/bin/brisolo",
                       dir.filePath("home"), {dir.filePath("xdg")});
    ASSERT_EQ(login.setEnabled(true), std::nullopt);
    ASSERT_EQ(login.setEnabled(false), std::nullopt);
    EXPECT_FALSE(QFile::exists(login.entryPath()));
    EXPECT_EQ(login.setEnabled(false), std::nullopt);  // nothing to remove is no failure

    const QByteArray system =
        "# shipped\n[Desktop Entry]\nType=Application\nName=Brisolo\nHidden=false\n"
        "Exec=/usr/bin/brisolo\n\n[Desktop Action x]\nName=X\nHidden=false\n";
    dir.write("xdg/autostart/org.brisolo.Brisolo.desktop", system);
    EXPECT_TRUE(login.enabled());
    ASSERT_EQ(login.setEnabled(false), std::nullopt);
    EXPECT_FALSE(login.enabled());
    const QByteArray copy = readAll(login.entryPath());
    EXPECT_TRUE(copy.contains("Exec=/usr/bin/brisolo\n")) << copy.toStdString();
    EXPECT_EQ(copy.count("Hidden=true"), 1) << copy.toStdString();
    EXPECT_TRUE(copy.contains("[Desktop Action x]\nName=X\nHidden=false")) << copy.toStdString();
    ASSERT_EQ(login.setEnabled(true), std::nullopt);
    EXPECT_TRUE(login.enabled());
}

}  // namespace
TEST(XdgAutostart, AFullDiskIsAFailureAndLeavesTheOldEntry) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const TempDir dir;
    // A 64 KiB tmpfs in a mount namespace of the probe's own, gone when it ends.
    ChildProcess probe({"/usr/bin/unshare", "-m", "--propagation", "private", "--", "/bin/sh", "-c",
                        "mount -t tmpfs -o size=64k brisolo-full \"$0\" && exec \"$@\"",
                        dir.path().toStdString(), FULL_DISK_PROBE, dir.path().toStdString()},
                       true);
    ASSERT_TRUE(probe.started());
    std::string output;
    while (const auto line = probe.readLine(30s)) output += *line + "\n";
    EXPECT_TRUE(exitedWith(probe.waitExit(10s), 0)) << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    EXPECT_NE(output.find("ok settingsFailureSeen"), std::string::npos) << output;
    EXPECT_NE(output.find("said"), std::string::npos) << output;
}

}  // namespace brisolo::testing
