#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "support/childprocess.h"
#include "support/tempdir.h"

namespace brisolo {
namespace {

using namespace std::chrono_literals;

// What the probe, copied to `program`, counts as Brisolo's own programs.
std::vector<std::string> ownProgramsSeenFrom(const std::string& program) {
    testing::ChildProcess probe({program}, true);
    std::vector<std::string> lines;
    while (const auto line = probe.readLine(10s)) lines.push_back(*line);
    EXPECT_TRUE(testing::exitedWith(probe.waitExit(10s), 0)) << program;
    return lines;
}

// Brisolo's programs are each other's own, so that none offers another to be quit, installed
// as in a build tree; a program alone knows only itself.
TEST(OwnPrograms, TheAgentTheTrayIconAndTheWindowKnowEachOther) {
    struct Layout {
        const char* name;
        const char* agent;   // empty: none
        const char* tray;    // empty: none
        const char* window;  // empty: none
    };
    const Layout layouts[] = {
        {"installed", "usr/bin/brisolo", "usr/" INSTALL_LIBDIR "/brisolo/brisolo-tray",
         "usr/" INSTALL_LIBDIR "/brisolo/brisolo-window"},
        {"build tree", "build/main/shell/brisolo", "build/main/shell/brisolo-tray",
         "build/main/shell/brisolo-window"},
        {"agent alone", "opt/bin/brisolo", "", ""},
        {"window program alone", "", "", "opt/" INSTALL_LIBDIR "/brisolo/brisolo-window"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        testing::TempDir tree;
        std::vector<std::string> programs;
        for (const char* name : {layout.agent, layout.tray, layout.window}) {
            if (!*name) continue;
            const QString path = tree.filePath(QString::fromLatin1(name));
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(QFile::copy(QStringLiteral(OWN_PROGRAMS_PROBE), path));
            ::chmod(path.toLocal8Bit().constData(), 0755);
            // The kernel names executables by their real paths.
            programs.push_back(QFileInfo(path).canonicalFilePath().toStdString());
        }
        for (size_t i = 0; i < programs.size(); ++i) {
            std::vector<std::string> expected{programs[i]};
            for (size_t k = 0; k < programs.size(); ++k)
                if (k != i) expected.push_back(programs[k]);
            std::vector<std::string> seen = ownProgramsSeenFrom(programs[i]);
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), programs[i]) << "its own program first";
            std::sort(seen.begin(), seen.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(seen, expected);
        }
    }
}

}  // namespace
}  // namespace brisolo
