#include "platform/linux/tray/chipicon.h"

#include <QImage>
#include <QPixmap>

namespace brisolo::linux_backend {

QIcon chipIcon() {
    QIcon icon;
    for (const SniPixmap& pixmap : chipPixmaps()) {
        QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
        const auto* in = reinterpret_cast<const uchar*>(pixmap.bytes.constData());
        for (int y = 0; y < pixmap.height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < pixmap.width; ++x, in += 4)
                row[x] = qRgba(in[1], in[2], in[3], in[0]);
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace brisolo::linux_backend
