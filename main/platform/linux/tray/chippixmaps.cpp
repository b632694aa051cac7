#include "platform/linux/tray/chippixmaps.h"

#include <QFile>

namespace brisolo::linux_backend {

SniPixmaps chipPixmaps(uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    SniPixmaps pixmaps;
    for (const int size : kChipSizes) {
        // The symbol's shape is a coverage map rendered from chip.svg at build time; a map
        // that is missing or of the wrong size gives a transparent image.
        QFile file(QStringLiteral(":/brisolo/tray/chip-%1.alpha").arg(size));
        const QByteArray coverage = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const bool usable = coverage.size() == size * size;
        QByteArray bytes(size * size * 4, '\0');
        auto* out = reinterpret_cast<uchar*>(bytes.data());
        for (int i = 0; usable && i < size * size; ++i, out += 4) {
            // ARGB32 in network byte order, the colour's own alpha times the coverage.
            const auto cover = static_cast<uint32_t>(static_cast<uchar>(coverage[i]));
            if (cover == 0) continue;
            out[0] = static_cast<uchar>((alpha * cover + 127) / 255);
            out[1] = static_cast<uchar>(argb >> 16);
            out[2] = static_cast<uchar>(argb >> 8);
            out[3] = static_cast<uchar>(argb);
        }
        pixmaps << SniPixmap{size, size, bytes};
    }
    return pixmaps;
}

}  // namespace brisolo::linux_backend
