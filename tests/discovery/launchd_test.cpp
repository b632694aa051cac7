#include "platform/macos/launchd.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <memory>

#include "support/fakes.h"
#include "support/tempdir.h"

namespace brisolo::macos_backend {
namespace {

using testing::FakeToolRunner;
using testing::TempDir;

TEST(ParseLaunchctlList, KeepsNumberedJobsOfOtherVendors) {
    struct Case {
        const char* name;
        QString output;
        QHash<int32_t, QString> expected;
    };
    const QString header = "PID\tStatus\tLabel\n";
    const Case cases[] = {
        {"one job", header + "812\t0\tcom.vendor.agent\n", {{812, "com.vendor.agent"}}},
        {"header dropped whatever it says",
         "812\t0\tcom.first.line\n813\t0\tcom.second\n",
         {{813, "com.second"}}},
        {"no process", header + "-\t0\tcom.vendor.idle\n", {}},
        {"platform label", header + "90\t0\tcom.apple.Finder\n", {}},
        {"application label", header + "91\t0\tapplication.com.vendor.App.123\n", {}},
        {"labels are case-sensitive", header + "92\t0\tCom.Apple.x\n", {{92, "Com.Apple.x"}}},
        {"too few fields", header + "93\t0\n94\n", {}},
        {"empty fields collapse", header + "95\t\t0\t\tcom.vendor.x\n", {{95, "com.vendor.x"}}},
        {"spaces are no separators", header + "96 0 com.vendor.x\n", {}},
        {"pid does not fit", header + "99999999999\t0\tcom.vendor.big\n", {}},
        {"pid not a number", header + "12a\t0\tcom.vendor.x\n", {}},
        {"later line wins", header + "97\t0\tfirst\n97\t0\tsecond\n", {{97, "second"}}},
        {"extra fields ignored", header + "98\t0\tlabel\textra\n", {{98, "label"}}},
        {"blank lines", "\n\n" + header + "\n99\t0\tx\n\n", {{99, "x"}}},
        {"empty output", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseLaunchctlList(c.output), c.expected);
    }
}

QByteArray xmlPlist(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

QByteArray binaryOf(const QByteArray& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    if (root == nullptr) return {};
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    plist_free(root);
    QByteArray result(bin, static_cast<qsizetype>(length));
    std::free(bin);
    return result;
}

TEST(ParseJobDefinition, TakesLabelAndProgramOfWellTypedDefinitions) {
    using Job = std::optional<std::pair<QString, QString>>;
    struct Case {
        const char* name;
        QByteArray data;
        Job expected;
    };
    const QByteArray label = "<key>Label</key><string>com.vendor.d</string>";
    const QByteArray args =
        "<key>ProgramArguments</key><array><string>/opt/d</string><string>-x</string></array>";
    const Case cases[] = {
        {"program", xmlPlist(label + "<key>Program</key><string>/opt/p</string>"),
         Job{{"com.vendor.d", "/opt/p"}}},
        {"arguments", xmlPlist(label + args), Job{{"com.vendor.d", "/opt/d"}}},
        {"program wins over arguments",
         xmlPlist(label + args + "<key>Program</key><string>/opt/p</string>"),
         Job{{"com.vendor.d", "/opt/p"}}},
        {"binary", binaryOf(xmlPlist(label + args)), Job{{"com.vendor.d", "/opt/d"}}},
        {"empty arguments", xmlPlist(label + "<key>ProgramArguments</key><array/>"), std::nullopt},
        {"arguments not all text",
         xmlPlist(label + "<key>ProgramArguments</key><array><string>/opt/d</string><integer>1</"
                          "integer></array>"),
         std::nullopt},
        {"arguments not a list",
         xmlPlist(label + "<key>ProgramArguments</key><string>/opt/d</string>"), std::nullopt},
        {"program of the wrong type falls back to arguments",
         xmlPlist(label + "<key>Program</key><integer>3</integer>" + args),
         Job{{"com.vendor.d", "/opt/d"}}},
        {"no program at all", xmlPlist(label), std::nullopt},
        {"label not text", xmlPlist("<key>Label</key><integer>1</integer>" + args), std::nullopt},
        {"no label", xmlPlist(args), std::nullopt},
        {"platform label", xmlPlist("<key>Label</key><string>com.apple.x</string>" + args),
         std::nullopt},
        {"root is a list",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>",
         std::nullopt},
        {"broken xml", xmlPlist(label + args).left(120), std::nullopt},
        {"garbage", "\x01\x02not a plist at all", std::nullopt},
        {"broken binary", binaryOf(xmlPlist(label + args)).left(20), std::nullopt},
        {"binary magic only", "bplist00", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseJobDefinition(c.data), c.expected);
    }
}

TEST(PlistPrograms, ReadsBothDirectoriesAndLetsTheLaterWin) {
    TempDir dir;
    const QByteArray label = "<key>Label</key><string>com.vendor.shared</string>";
    dir.write("daemons/shared.plist",
              xmlPlist(label + "<key>Program</key><string>/opt/daemon</string>"));
    dir.write("agents/shared.plist",
              xmlPlist(label + "<key>Program</key><string>/opt/agent</string>"));
    dir.write("daemons/bin.plist",
              binaryOf(xmlPlist("<key>Label</key><string>com.vendor.bin</string>"
                                "<key>Program</key><string>/opt/bin</string>")));
    dir.write("daemons/notes.txt",
              xmlPlist("<key>Label</key><string>x</string><key>Program</key><string>/x</string>"));
    dir.write("daemons/broken.plist", "<plist><dict><key>Label");
    const QHash<QString, QString> programs =
        plistPrograms({dir.filePath("daemons"), dir.filePath("missing"), dir.filePath("agents")});
    EXPECT_EQ(programs, (QHash<QString, QString>{{"com.vendor.shared", "/opt/agent"},
                                                 {"com.vendor.bin", "/opt/bin"}}));
}

TEST(LaunchdServiceManager, RunsLaunchctlWithTheExactArguments) {
    FakeToolRunner tools;
    tools.answer("/bin/launchctl", "PID\tStatus\tLabel\n77\t0\tcom.vendor.a\n");
    TempDir empty;
    const LaunchdServiceManager launchd(tools, {empty.path()});
    EXPECT_EQ(launchd.jobs(), (QHash<int32_t, QString>{{77, "com.vendor.a"}}));
    EXPECT_TRUE(launchd.programs().isEmpty());
    launchd.stopUserJob(501, "com.vendor.a");
    ASSERT_EQ(tools.calls.size(), 2u);
    EXPECT_EQ(tools.calls[0].arguments, QStringList{"list"});
    EXPECT_EQ(tools.calls[1].path, "/bin/launchctl");
    EXPECT_EQ(tools.calls[1].arguments, (QStringList{"bootout", "gui/501/com.vendor.a"}));
}

TEST(LaunchdServiceManager, WithoutLaunchctlThereAreNoJobs) {
    FakeToolRunner tools;  // nothing can be started
    EXPECT_TRUE(launchdJobs(tools).isEmpty());
    tools.answer("/bin/launchctl", "PID\tStatus\tLabel\n\xff\xfe\t0\tx\n");
    EXPECT_TRUE(launchdJobs(tools).isEmpty());
}

}  // namespace
}  // namespace brisolo::macos_backend
