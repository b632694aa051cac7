#include "platform/linux/tray/chipicon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QtEndian>

namespace brisolo::linux_backend {

QIcon chipIcon(const QColor& colour) {
    QIcon icon;
    for (const SniPixmap& pixmap : chipPixmaps(colour)) {
        QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
        const auto* in = reinterpret_cast<const uchar*>(pixmap.bytes.constData());
        for (int y = 0; y < pixmap.height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < pixmap.width; ++x, in += 4) row[x] = qFromBigEndian<quint32>(in);
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QColor chipColour() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

}  // namespace brisolo::linux_backend
