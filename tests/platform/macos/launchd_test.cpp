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
        {"pid zero", header + "0\t0\tcom.vendor.zero\n", {}},
        {"negative pid", header + "-5\t0\tcom.vendor.minus\n", {}},
        {"pid with blanks and a sign", header + " +7 \t0\tcom.vendor.plus\n", {}},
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

// A binary property list of encoded objects, object 0 on top; references and offsets take
// four bytes. Built by hand so that it may hold what libplist would not write.
QByteArray binaryPlist(const std::vector<QByteArray>& objects) {
    const auto be = [](uint64_t value, int size) {
        QByteArray bytes(size, '\0');
        for (int i = size - 1; i >= 0; --i, value >>= 8) bytes[i] = static_cast<char>(value);
        return bytes;
    };
    QByteArray data = "bplist00";
    QByteArray table;
    for (const QByteArray& object : objects) {
        table += be(static_cast<uint64_t>(data.size()), 4);
        data += object;
    }
    const uint64_t tableOffset = static_cast<uint64_t>(data.size());
    return data + table + QByteArray(6, '\0') + '\x04' + '\x04' + be(objects.size(), 8) + be(0, 8) +
           be(tableOffset, 8);
}

QByteArray countMarker(int kind, size_t count) {
    if (count < 15) return QByteArray(1, static_cast<char>(kind << 4 | static_cast<int>(count)));
    QByteArray marker(1, static_cast<char>(kind << 4 | 0x0F));
    marker += '\x12';  // a four-byte integer
    for (int shift = 24; shift >= 0; shift -= 8) marker += static_cast<char>(count >> shift);
    return marker;
}

QByteArray ascii(const QByteArray& text) {
    return countMarker(0x5, static_cast<size_t>(text.size())) + text;
}

QByteArray refs(std::initializer_list<uint32_t> objects) {
    QByteArray bytes;
    for (const uint32_t object : objects)
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(object >> shift);
    return bytes;
}

// {Label: label, Program: program, Deep: [[[…]]]} with `depth` nested arrays.
QByteArray nestedDefinition(const QByteArray& label, const QByteArray& program, int depth) {
    std::vector<QByteArray> objects{countMarker(0xD, 3) + refs({1, 2, 3}) + refs({4, 5, 6}),
                                    ascii("Label"),
                                    ascii("Program"),
                                    ascii("Deep"),
                                    ascii(label),
                                    ascii(program)};
    for (int level = 0; level < depth; ++level) {
        const auto next = static_cast<uint32_t>(objects.size() + 1);
        objects.push_back(level + 1 < depth ? countMarker(0xA, 1) + refs({next})
                                            : countMarker(0xA, 0));
    }
    return binaryPlist(objects);
}

TEST(ParseJobDefinition, SkipsMalformedDefinitionsQuickly) {
    using Job = std::optional<std::pair<QString, QString>>;
    struct Case {
        const char* name;
        QByteArray data;
        Job expected;
    };
    const QByteArray args = "<key>ProgramArguments</key><array><string>/opt/d</string></array>";
    const Case cases[] = {
        {"hand-made binary", nestedDefinition("com.vendor.d", "/opt/p", 3),
         Job{{"com.vendor.d", "/opt/p"}}},
        {"NUL in a binary label", nestedDefinition(QByteArray("com.ven\0dor", 11), "/opt/p", 1),
         std::nullopt},
        {"NUL in a binary program", nestedDefinition("com.vendor.d", QByteArray("/opt\0/p", 7), 1),
         std::nullopt},
        {"NUL in an XML label", xmlPlist("<key>Label</key><string>com.ven&#0;dor</string>" + args),
         std::nullopt},
        {"NUL in an XML program, arguments present",
         xmlPlist("<key>Label</key><string>com.vendor.d</string>"
                  "<key>Program</key><string>/opt&#0;/p</string>" +
                  args),
         std::nullopt},
        {"NUL in an XML argument",
         xmlPlist("<key>Label</key><string>com.vendor.d</string><key>ProgramArguments</key>"
                  "<array><string>/opt/d</string><string>-&#0;x</string></array>"),
         std::nullopt},
        {"nesting a real definition might have", nestedDefinition("com.vendor.d", "/opt/p", 20),
         Job{{"com.vendor.d", "/opt/p"}}},
        {"nested deeper than any definition", nestedDefinition("com.vendor.d", "/opt/p", 40),
         std::nullopt},
        {"nested 10,000 levels", nestedDefinition("com.vendor.d", "/opt/p", 10000), std::nullopt},
        {"nested 100,000 levels, 900 KB", nestedDefinition("com.vendor.d", "/opt/p", 100000),
         std::nullopt},
        {"a list that contains itself",
         binaryPlist({countMarker(0xD, 2) + refs({1, 2}) + refs({3, 4}), ascii("Label"),
                      ascii("Deep"), ascii("com.vendor.d"), countMarker(0xA, 1) + refs({4})}),
         std::nullopt},
        {"XML nested 100,000 levels",
         xmlPlist("<key>Label</key><string>com.vendor.d</string>" + args + "<key>Deep</key>" +
                  QByteArray("<array>").repeated(100000) + QByteArray("</array>").repeated(100000)),
         std::nullopt},
        {"XML with empty lists is shallow",
         xmlPlist("<key>Label</key><string>com.vendor.d</string>" + args + "<key>E</key><array>" +
                  QByteArray("<array/>").repeated(100) + "</array>"),
         Job{{"com.vendor.d", "/opt/d"}}},
        {"larger than 256 KiB",
         xmlPlist("<key>Label</key><string>com.vendor.d</string>" + args +
                  QByteArray(256 * 1024, ' ')),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseJobDefinition(c.data), c.expected);
    }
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
        {"empty label", xmlPlist("<key>Label</key><string></string>" + args), std::nullopt},
        {"empty program falls back to arguments",
         xmlPlist(label + "<key>Program</key><string/>" + args), Job{{"com.vendor.d", "/opt/d"}}},
        {"empty first argument",
         xmlPlist(label + "<key>ProgramArguments</key><array><string></string></array>"),
         std::nullopt},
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
