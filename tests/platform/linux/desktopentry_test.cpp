#include "platform/linux/desktopentry.h"

#include <gtest/gtest.h>

#include "support/tempdir.h"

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
        {.name = "plain",
         .text = "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\n",
         .parsed = true,
         .entryName = "Editor",
         .exec = "editor %F",
         .noDisplay = false},
        {.name = "german name wins",
         .text = "[Desktop Entry]\nName=Editor\nName[de]=Bearbeiter\nName[fr]=Éditeur\n",
         .parsed = true,
         .entryName = "Bearbeiter",
         .exec = "",
         .noDisplay = false},
        {.name = "empty german name falls back",
         .text = "[Desktop Entry]\nName[de]=\nName=Editor\n",
         .parsed = true,
         .entryName = "Editor",
         .exec = "",
         .noDisplay = false},
        {.name = "no header",
         .text = "Type=Application\nName=Editor\nExec=editor\n",
         .parsed = false,
         .entryName = "",
         .exec = "",
         .noDisplay = false},
        {.name = "keys before the header are no part of it",
         .text = "Name=Wrong\n[Desktop Entry]\nName=Right\n",
         .parsed = true,
         .entryName = "Right",
         .exec = "",
         .noDisplay = false},
        {.name = "other groups ignored",
         .text = "[Desktop Entry]\nName=Main\n[Desktop Action new]\nName=Neu\nExec=other\n",
         .parsed = true,
         .entryName = "Main",
         .exec = "",
         .noDisplay = false},
        {.name = "main group must come first",
         .text = "[Other]\nName=x\n[Desktop Entry]\nName=y\n",
         .parsed = false,
         .entryName = "",
         .exec = "",
         .noDisplay = false},
        {.name = "comments and spaces",
         .text = "# c\n[Desktop Entry]\n  Name = Spaced \n#Name=No\n",
         .parsed = true,
         .entryName = "Spaced",
         .exec = "",
         .noDisplay = false},
        {.name = "first duplicate wins",
         .text = "[Desktop Entry]\nName=One\nName=Two\n",
         .parsed = true,
         .entryName = "One",
         .exec = "",
         .noDisplay = false},
        {.name = "escapes",
         .text = "[Desktop Entry]\nName=A\\sB\\\\C\nExec=run \\\\x\n",
         .parsed = true,
         .entryName = "A B\\C",
         .exec = "run \\x",
         .noDisplay = false},
        {.name = "no display",
         .text = "[Desktop Entry]\nName=Tray\nNoDisplay=true\n",
         .parsed = true,
         .entryName = "Tray",
         .exec = "",
         .noDisplay = true},
        {.name = "no display other spelling is false",
         .text = "[Desktop Entry]\nName=Tray\nNoDisplay=yes\n",
         .parsed = true,
         .entryName = "Tray",
         .exec = "",
         .noDisplay = false},
        {.name = "bad encoding",
         .text = "[Desktop Entry]\nName=Gr\xf6\xdf"
                 "e\nExec=/opt/x\n",
         .parsed = true,
         .entryName = "Gr\ufffd\ufffd"
                      "e",
         .exec = "/opt/x",
         .noDisplay = false},
        {.name = "CRLF lines",
         .text = "[Desktop Entry]\r\nName=Win\r\nExec=/opt/w\r\n",
         .parsed = true,
         .entryName = "Win",
         .exec = "/opt/w",
         .noDisplay = false},
        {.name = "binary junk",
         .text = QByteArray("\0\x01\x02[Desktop", 10),
         .parsed = false,
         .entryName = "",
         .exec = "",
         .noDisplay = false},
        {.name = "empty",
         .text = "",
         .parsed = false,
         .entryName = "",
         .exec = "",
         .noDisplay = false},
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

// One reader for the application list and the login item: a file past any real entry's size
// is no entry, whoever reads it.
TEST(ReadDesktopEntryFile, ReadsEntriesUpTo256KiB) {
    const testing::TempDir dir;
    const QByteArray head = "[Desktop Entry]\nName=X\n#";
    const QByteArray largest = head + QByteArray(256 * 1024 - head.size(), 'x');
    EXPECT_EQ(readDesktopEntryFile(dir.write("largest.desktop", largest)), largest);
    EXPECT_EQ(readDesktopEntryFile(dir.write("larger.desktop", largest + "x")), std::nullopt);
    EXPECT_EQ(readDesktopEntryFile(dir.write("empty.desktop", "")), QByteArray());
    EXPECT_EQ(readDesktopEntryFile(dir.filePath("missing.desktop")), std::nullopt);
    EXPECT_EQ(readDesktopEntryFile(dir.path()), std::nullopt);  // a folder
}

}  // namespace
}  // namespace brisolo::linux_backend
