#include "platform/linux/packageorigin.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "support/fakes.h"
#include "support/tempdir.h"

namespace brisolo::linux_backend {
namespace {

using testing::FakeToolRunner;
using testing::TempDir;

// A dpkg database in a temp dir, owning files that the test names.
struct Dpkg {
    TempDir root;
    TempDir files;
    FakeToolRunner tools;

    Dpkg() { root.write("status", ""); }
    void own(const char* package, const QByteArray& list) {
        root.write(QString("info/%1.list").arg(package), list);
    }
    // Gives the database a modification time of its own, as time passing between two
    // package operations would; file times are too coarse to tell quick writes apart.
    void settle() {
        static long tick = 1'000'000;
        const struct timespec times[2] = {{++tick, 0}, {tick, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(root.filePath("info")).constData(), times, 0);
    }
    PackageOrigin origin() const {
        return {root.path(), root.filePath("no-rpm"), "/nonexistent/rpm", tools};
    }
};

// macOS's /System/ and /Library/Apple/ are ordinary folders here.
TEST(PackageOrigin, SystemPrefixesAreTheDistributionsProgramFolders) {
    const Dpkg db;
    EXPECT_EQ(db.origin().systemPrefixes(), (QStringList{"/usr/libexec/", "/usr/sbin/", "/usr/bin/",
                                                         "/usr/lib/", "/sbin/", "/bin/"}));
}

TEST(PackageOrigin, JudgesFilesByTheirOwningPackage) {
    Dpkg db;
    const QString owned = db.files.write("opt/owned", "x");
    const QString foreign = db.files.write("opt/foreign", "x");
    const QString link = db.files.filePath("opt/link-to-owned");
    ASSERT_TRUE(QFile::link(owned, link));
    db.own("demo", "/.\n/usr\n/bin/true\n" + owned.toUtf8() + "\n");
    db.own("broken", QByteArray("\xff\x00garbage\nrelative/path\n", 24));
    db.root.write("info/demo.md5sums", foreign.toUtf8() + "\n");
    db.settle();
    const PackageOrigin origin = db.origin();

    struct Case {
        const char* name;
        QString path;
        OriginVerdict expected;
    };
    const Case cases[] = {
        {"listed file", owned, OriginVerdict::platform},
        {"unlisted file", foreign, OriginVerdict::other},
        {"only other dpkg files mention it", foreign, OriginVerdict::other},
        {"symlink to a listed file", link, OriginVerdict::platform},
        {"merged usr: recorded as /bin, asked as /usr/bin", "/usr/bin/true",
         OriginVerdict::platform},
        {"missing file", db.files.filePath("opt/gone"), OriginVerdict::cannotEvaluate},
        {"empty path", "", OriginVerdict::cannotEvaluate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(origin.verdict(c.path), c.expected);
    }
    EXPECT_EQ(origin.builds(), 1);
    EXPECT_TRUE(db.tools.calls.empty());
}

TEST(PackageOrigin, FollowsEveryChangeOfTheDatabase) {
    Dpkg db;
    const QString later = db.files.write("opt/later", "x");
    db.own("base", "/bin/true\n");
    db.settle();
    const PackageOrigin origin = db.origin();
    EXPECT_EQ(origin.verdict(later), OriginVerdict::other);

    db.own("newpkg", later.toUtf8() + "\n");  // a package installed meanwhile
    db.settle();
    EXPECT_EQ(origin.verdict(later), OriginVerdict::platform);
    EXPECT_EQ(origin.builds(), 2);

    QFile::remove(db.root.filePath("info/newpkg.list"));  // and removed again
    db.settle();
    EXPECT_EQ(origin.verdict(later), OriginVerdict::other);
    EXPECT_EQ(origin.builds(), 3);
}

TEST(PackageOrigin, WithoutAnyDatabaseNothingCanBeEvaluated) {
    TempDir empty;
    FakeToolRunner tools;
    const PackageOrigin origin(empty.filePath("dpkg"), empty.filePath("rpm"), "/nonexistent/rpm",
                               tools);
    EXPECT_EQ(origin.verdict("/usr/bin/true"), OriginVerdict::cannotEvaluate);
}

TEST(PackageOrigin, ListsRpmFilesOncePerDatabaseChange) {
    TempDir rpmDb, files;
    const QString owned = files.write("opt/rpm-owned", "x");
    const QString foreign = files.write("opt/other", "x");
    FakeToolRunner tools;
    tools.answer("/bin/true", owned.toUtf8() + "\n/usr/bin/env\n");  // stands in for rpm
    const PackageOrigin origin(files.filePath("no-dpkg"), rpmDb.path(), "/bin/true", tools);
    EXPECT_EQ(origin.verdict(owned), OriginVerdict::platform);
    EXPECT_EQ(origin.verdict(foreign), OriginVerdict::other);
    EXPECT_EQ(origin.verdict("/bin/env"), OriginVerdict::platform);
    ASSERT_EQ(tools.calls.size(), 1u);
    EXPECT_EQ(tools.calls[0].arguments, (QStringList{"-qa", "--qf", "[%{FILENAMES}\\n]"}));
}

TEST(PackageOrigin, OnThisSystemDpkgOwnsTheToolsAndNotOurBuild) {
    const PackageOrigin origin;
    EXPECT_EQ(origin.verdict("/usr/bin/ps"), OriginVerdict::platform);  // dpkg recorded /bin/ps
    EXPECT_EQ(origin.verdict("/usr/bin/env"), OriginVerdict::platform);
    EXPECT_EQ(origin.verdict(QString::fromLocal8Bit(BRISOLO_SLEEPER)), OriginVerdict::other);
}

}  // namespace
}  // namespace brisolo::linux_backend
