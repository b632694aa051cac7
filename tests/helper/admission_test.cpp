// What root agrees to stop, judged from systemd's answer and the package verdicts.
#include "helper/admission.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace brisolo::helper {
namespace {

using brisolo::testing::FakeCodeOrigin;

QString show(const char* id, const char* load, const char* file, const char* program) {
    return QStringLiteral("Id=%1\nLoadState=%2\nFragmentPath=%3\nExecStart=%4\n")
        .arg(QLatin1String(id), QLatin1String(load), QLatin1String(file),
             program ? QStringLiteral("{ path=%1 ; argv[]=%1 -d ; ignore_errors=no }")
                           .arg(QLatin1String(program))
                     : QString());
}

TEST(Admission, AUnitIsStoppedOnlyWhenSystemdKnowsAThirdPartyService) {
    FakeCodeOrigin origin;
    origin.verdicts.insert(QStringLiteral("/etc/systemd/system/packaged.service"),
                           OriginVerdict::platform);
    origin.verdicts.insert(QStringLiteral("/opt/vendor/unjudged"), OriginVerdict::cannotEvaluate);
    struct Case {
        const char* name;
        const char* unit;
        QString answer;
        const char* refusal;  // none: stopped
    };
    const char* vendor = "/etc/systemd/system/vendor.service";
    const Case cases[] = {
        {"third party", "vendor.service", show("vendor.service", "loaded", vendor, "/opt/v/d"),
         nullptr},
        {"a target", "sysinit.target", {}, "nur Dienste"},
        {"a bare suffix", ".service", {}, "nur Dienste"},
        {"unsafe name", "a b.service", {}, "unzulässigen Zeichen"},
        {"no systemd", "vendor.service", {}, "keine Auskunft"},
        {"two answers", "vendor.service",
         show("vendor.service", "loaded", vendor, "/opt/v/d") + u'\n' +
             show("x.service", "loaded", vendor, "/opt/v/d"),
         "keine Auskunft"},
        {"an alias", "vendor.service", show("other.service", "loaded", vendor, "/opt/v/d"),
         "unter diesem Namen"},
        {"unknown", "vendor.service", show("vendor.service", "not-found", "", nullptr),
         "kennt den Dienst nicht"},
        {"masked", "vendor.service", show("vendor.service", "masked", "/dev/null", nullptr),
         "kennt den Dienst nicht"},
        {"generated without file", "vendor.service",
         show("vendor.service", "loaded", "", "/opt/v/d"), "keine eigene Unit-Datei"},
        {"file of a package", "vendor.service",
         show("vendor.service", "loaded", "/etc/systemd/system/packaged.service", "/opt/v/d"),
         "oder ihr Programm gehört zum System"},
        {"file under a system prefix", "vendor.service",
         show("vendor.service", "loaded", "/usr/lib/systemd/system/vendor.service", "/opt/v/d"),
         "oder ihr Programm gehört zum System"},
        {"no program", "vendor.service", show("vendor.service", "loaded", vendor, nullptr),
         "keine eigene Unit-Datei"},
        {"packaged program", "vendor.service",
         show("vendor.service", "loaded", vendor, "/usr/sbin/nft"), "oder ihr Programm"},
        {"program not judged", "vendor.service",
         show("vendor.service", "loaded", vendor, "/opt/vendor/unjudged"), "oder ihr Programm"},
        // As the scan offers it: the system's interpreter running a unit of our own.
        {"interpreter of our unit", "vendor.service",
         show("vendor.service", "loaded", vendor, "/usr/bin/python3"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> refusal = unitNameRefusal(c.unit);
        if (!refusal) refusal = unitRefusal(c.unit, c.answer, origin);
        if (!c.refusal) {
            EXPECT_EQ(refusal, std::nullopt);
        } else {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
        }
    }
}

TEST(Admission, AProcessIsEndedOnlyWhenRootRunsAThirdPartyProgram) {
    FakeCodeOrigin origin;
    origin.verdicts.insert(QStringLiteral("/opt/vendor/unjudged"), OriginVerdict::cannotEvaluate);
    EXPECT_EQ(processRefusal({101, 5, 0}), std::nullopt);
    EXPECT_NE(processRefusal({100, 5, 0}), std::nullopt);
    EXPECT_NE(processRefusal({4000, 5, 1000}), std::nullopt);
    EXPECT_EQ(programRefusal(QByteArray("/opt/vendor/agent"), origin), std::nullopt);
    EXPECT_NE(programRefusal(QByteArray("/usr/bin/sleep"), origin), std::nullopt);
    EXPECT_NE(programRefusal(QByteArray("/opt/vendor/unjudged"), origin), std::nullopt);
    EXPECT_NE(programRefusal(std::nullopt, origin), std::nullopt);
}

}  // namespace
}  // namespace brisolo::helper
