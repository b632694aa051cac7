#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/linux/tray/chippixmaps.h"
#include "support/panelshot.h"

namespace brisolo::testing {
namespace {

using linux_backend::chipIconThemePath;
using linux_backend::kChipIconName;

void putIcon(const QString& iconFolder) {
    const QString dir = iconFolder + QStringLiteral("/hicolor/scalable/status");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile file(dir + QLatin1Char('/') + kChipIconName + QStringLiteral(".svg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg/>");
}

TEST(ChipIcon, TheItemNamesAFolderOnlyWhereHostsWouldNotFindTheSymbolByNameAlone) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    // The build tree: an icon folder beside the program.
    putIcon(root + QStringLiteral("/build/icons"));
    // Installed into a prefix of the data folders, and into one outside them.
    putIcon(root + QStringLiteral("/usr/share/icons"));
    putIcon(root + QStringLiteral("/opt/brisolo/share/icons"));
    QDir().mkpath(root + QStringLiteral("/usr/bin"));
    QDir().mkpath(root + QStringLiteral("/opt/brisolo/bin"));
    QDir().mkpath(root + QStringLiteral("/bare/bin"));
    const QStringList data{root + QStringLiteral("/home/.local/share"),
                           root + QStringLiteral("/usr/share/")};

    struct Case {
        const char* name;
        QString executableDir;
        std::optional<QString> expected;
    } cases[] = {
        {"build tree", root + QStringLiteral("/build"), root + QStringLiteral("/build/icons")},
        {"on the data folders", root + QStringLiteral("/usr/bin"), QString()},
        {"a prefix of its own", root + QStringLiteral("/opt/brisolo/bin"),
         root + QStringLiteral("/opt/brisolo/share/icons")},
        {"no symbol anywhere", root + QStringLiteral("/bare/bin"), std::nullopt},
        {"a folder that is not there", root + QStringLiteral("/gone/bin"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chipIconThemePath(c.executableDir, data), c.expected);
    }
}

// A host that draws the images as they are sees the chip on a white panel and on a black
// one: its light body or its dark outline, each over a good part of the symbol.
TEST(ChipIcon, TheImagesReadOnLightAndOnDarkPanels) {
    const auto pixmaps = linux_backend::chipPixmaps();
    ASSERT_EQ(pixmaps.size(), linux_backend::kChipSizes.size());
    for (const auto& pixmap : pixmaps) {
        SCOPED_TRACE(pixmap.width);
        ASSERT_EQ(pixmap.bytes.size(), pixmap.width * pixmap.height * 4);
        for (const QRgb panel :
             {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0x31, 0x36, 0x3b), qRgb(0xef, 0xf0, 0xf1)}) {
            int standsOut = 0;
            for (int i = 0; i < pixmap.width * pixmap.height; ++i) {
                const auto* p = reinterpret_cast<const uchar*>(pixmap.bytes.constData()) + i * 4;
                const double a = p[0] / 255.0;
                const auto blend = [&](int c, int bg) { return int(c * a + bg * (1 - a) + 0.5); };
                const QRgb seen = qRgb(blend(p[1], qRed(panel)), blend(p[2], qGreen(panel)),
                                       blend(p[3], qBlue(panel)));
                standsOut += contrastRatio(seen, panel) >= 4.5;
            }
            EXPECT_GT(standsOut, pixmap.width * pixmap.height / 6) << std::hex << panel;
        }
    }
}

}  // namespace
}  // namespace brisolo::testing
