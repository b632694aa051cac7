#include "platform/linux/desktopicons.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>

namespace brisolo::linux_backend {

namespace {

constexpr int kIconPixels = 36;
constexpr qint64 kMaxIconBytes = 8 * 1024 * 1024;

std::optional<QImage> readImage(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxIconBytes) return std::nullopt;
    QImageReader reader(path);
    reader.setScaledSize(QSize(kIconPixels, kIconPixels));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

}  // namespace

std::optional<QImage> loadDesktopIcon(const QString& icon, const XdgDirs& dirs) {
    if (icon.startsWith(QLatin1Char('/'))) return readImage(icon);
    if (icon.contains(QLatin1Char('/'))) return std::nullopt;
    // Themes need the GUI application's platform integration.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        const QIcon themed = QIcon::fromTheme(icon);
        if (!themed.isNull()) {
            QImage image = themed.pixmap(QSize(kIconPixels, kIconPixels)).toImage();
            if (!image.isNull()) return image;
        }
    }
    static const QStringList sizes{QStringLiteral("48x48"),   QStringLiteral("64x64"),
                                   QStringLiteral("128x128"), QStringLiteral("256x256"),
                                   QStringLiteral("32x32"),   QStringLiteral("scalable")};
    static const QStringList suffixes{QStringLiteral(".png"), QStringLiteral(".svg"),
                                      QStringLiteral(".xpm")};
    QStringList roots{dirs.dataHome};
    roots << dirs.dataDirs;
    for (const QString& root : roots) {
        for (const QString& size : sizes) {
            for (const QString& suffix : suffixes) {
                if (auto image = readImage(root + QLatin1String("/icons/hicolor/") + size +
                                           QLatin1String("/apps/") + icon + suffix)) {
                    return image;
                }
            }
        }
        for (const QString& suffix : suffixes) {
            if (auto image = readImage(root + QLatin1String("/pixmaps/") + icon + suffix))
                return image;
        }
    }
    return std::nullopt;
}

}  // namespace brisolo::linux_backend
