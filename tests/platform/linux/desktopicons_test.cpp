#include "platform/linux/desktopicons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "support/tempdir.h"

namespace brisolo::linux_backend {
namespace {

using testing::TempDir;

struct Desktop {
    TempDir home, system;
    XdgDirs dirs() const { return {home.path(), {system.path()}, {}, {}}; }
};

TEST(LoadDesktopIcon, ReadsAbsolutePathsAndTheHicolorFolders) {
    const Desktop d;
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(d.home.filePath("big.png")));
    QDir().mkpath(d.system.filePath("icons/hicolor/48x48/apps"));
    ASSERT_TRUE(image.save(d.system.filePath("icons/hicolor/48x48/apps/org.x.Theme.png")));
    d.home.write("broken.png", "not a png");

    const std::optional<QImage> absolute = loadDesktopIcon(d.home.filePath("big.png"), d.dirs());
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->size(), QSize(36, 36));
    EXPECT_TRUE(loadDesktopIcon("org.x.Theme", d.dirs()));
    EXPECT_FALSE(loadDesktopIcon(d.home.filePath("broken.png"), d.dirs()));
    EXPECT_FALSE(loadDesktopIcon("no-such-icon-anywhere", d.dirs()));
    EXPECT_FALSE(loadDesktopIcon("../escape", d.dirs()));
}

}  // namespace
}  // namespace brisolo::linux_backend
