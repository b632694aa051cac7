#include "platform/linux/desktopentry.h"

#include <gtest/gtest.h>

namespace brisolo::linux_backend {
namespace {

TEST(ParseDesktopEntry, ReadsTheMainGroupOnly) {
    struct Case {
        const char* name;
        QByteArray text;
        bool parsed;
        QString entryName;
        QString exec;
        bool noDisplay;
    };
    const Case cases[] = {
        {"plain", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\n", true,
         "Editor", "editor %F", false},
        {"german name wins",
         "[Desktop Entry]\nName=Editor\nName[de]=Bearbeiter\nName[fr]=Éditeur\n", true,
         "Bearbeiter", "", false},
        {"empty german name falls back", "[Desktop Entry]\nName[de]=\nName=Editor\n", true,
         "Editor", "", false},
        {"no header", "Type=Application\nName=Editor\nExec=editor\n", false, "", "", false},
        {"keys before the header are no part of it", "Name=Wrong\n[Desktop Entry]\nName=Right\n",
         true, "Right", "", false},
        {"other groups ignored",
         "[Desktop Entry]\nName=Main\n[Desktop Action new]\nName=Neu\nExec=other\n", true, "Main",
         "", false},
        {"main group must come first", "[Other]\nName=x\n[Desktop Entry]\nName=y\n", false, "", "",
         false},
        {"comments and spaces", "# c\n[Desktop Entry]\n  Name = Spaced \n#Name=No\n", true,
         "Spaced", "", false},
        {"first duplicate wins", "[Desktop Entry]\nName=One\nName=Two\n", true, "One", "", false},
        {"escapes", "[Desktop Entry]\nName=A\\sB\\\\C\nExec=run \\\\x\n", true, "A B\\C", "run \\x",
         false},
        {"no display", "[Desktop Entry]\nName=Tray\nNoDisplay=true\n", true, "Tray", "", true},
        {"no display other spelling is false", "[Desktop Entry]\nName=Tray\nNoDisplay=yes\n", true,
         "Tray", "", false},
        {"bad encoding",
         "[Desktop Entry]\nName=Gr\xf6\xdf"
         "e\nExec=/opt/x\n",
         true,
         "Gr\ufffd\ufffd"
         "e",
         "/opt/x", false},
        {"CRLF lines", "[Desktop Entry]\r\nName=Win\r\nExec=/opt/w\r\n", true, "Win", "/opt/w",
         false},
        {"binary junk", QByteArray("\0\x01\x02[Desktop", 10), false, "", "", false},
        {"empty", "", false, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DesktopEntry> entry = parseDesktopEntry(c.text);
        ASSERT_EQ(entry.has_value(), c.parsed);
        if (!entry) continue;
        EXPECT_EQ(entry->name, c.entryName);
        EXPECT_EQ(entry->exec, c.exec);
        EXPECT_EQ(entry->noDisplay, c.noDisplay);
    }
}

TEST(ExecArguments, UndoesQuotingAndDropsFieldCodes) {
    struct Case {
        const char* exec;
        QStringList expected;
    };
    const Case cases[] = {
        {"editor %F", {"editor"}},
        {"/opt/app/bin/app --new-window %u", {"/opt/app/bin/app", "--new-window"}},
        {"\"/opt/My App/app\" %U", {"/opt/My App/app"}},
        {"app \"quoted \\\"inner\\\" \\$HOME\"", {"app", "quoted \"inner\" $HOME"}},
        {"app 100%%", {"app", "100%"}},
        {"app --file=%f", {"app", "--file="}},
        {"app \"\"", {"app", ""}},
        {"%k app", {"app"}},
        {"  spaced\t\targs  ", {"spaced", "args"}},
        {"\"unterminated", {}},
        {"app %", {"app", "%"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(execArguments(QString::fromUtf8(c.exec)), c.expected);
    }
}

TEST(EntryPrograms, NameTryExecThenTheExecProgram) {
    DesktopEntry entry;
    entry.exec = "\"/opt/My App/app\" %U";
    EXPECT_EQ(entryPrograms(entry), QStringList{"/opt/My App/app"});
    entry.tryExec = "/opt/check";
    EXPECT_EQ(entryPrograms(entry), (QStringList{"/opt/check", "/opt/My App/app"}));
    EXPECT_TRUE(entryPrograms(DesktopEntry{}).isEmpty());
}

}  // namespace
}  // namespace brisolo::linux_backend
