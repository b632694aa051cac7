#include "platform/linux/tray/chipicon.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtEndian>

// Resources in a static library must be pulled in by name, and only outside a namespace.
static void initTrayResources() {
    Q_INIT_RESOURCE(tray);
}

namespace brisolo::linux_backend {

namespace {

QImage render(const QColor& colour, int size) {
    static const bool once = (initTrayResources(), true);
    (void)once;
    QFile file(QStringLiteral(":/brisolo/tray/chip.svg"));
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    svg.replace("#000000", colour.name(QColor::HexRgb).toLatin1());
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return image;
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
