#include "platform/linux/tray/chipicon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QtEndian>

namespace brisolo::linux_backend {

namespace {

// The symbol's shape comes from PNGs rendered from chip.svg at build time; only their alpha
// is used, filled with `colour`.
QImage render(const QColor& colour, int size) {
    const QImage shape(QStringLiteral(":/brisolo/tray/chip-%1.png").arg(size));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    if (shape.isNull()) {
        image.fill(Qt::transparent);
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QRect(0, 0, size, size), shape);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

SniPixmaps chipPixmaps(const QColor& colour) {
    SniPixmaps pixmaps;
    for (const int size : kChipSizes) {
        const QImage image = render(colour, size);
        QByteArray bytes(size * size * 4, Qt::Uninitialized);
        auto* out = reinterpret_cast<uchar*>(bytes.data());
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x, out += 4) qToBigEndian<quint32>(row[x], out);
        }
        pixmaps << SniPixmap{size, size, bytes};
    }
    return pixmaps;
}

QIcon chipIcon(const QColor& colour) {
    QIcon icon;
    for (const int size : kChipSizes) icon.addPixmap(QPixmap::fromImage(render(colour, size)));
    return icon;
}

QColor chipColour() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

}  // namespace brisolo::linux_backend
