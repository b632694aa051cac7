#include "ui/imageproviders.h"

#include <QColor>
#include <QFile>
#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace brisolo {

AppIconProvider::AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

void AppIconProvider::update(const QList<AppTarget>& targets) {
    QHash<int32_t, QImage> icons;
    for (const AppTarget& t : targets)
        if (t.icon && !t.icon->isNull()) icons.insert(t.id, *t.icon);
    const QMutexLocker lock(&m_mutex);
    m_icons = std::move(icons);
}

QImage AppIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    bool ok = false;
    const int32_t pid = id.toInt(&ok);
    QImage image;
    if (ok) {
        const QMutexLocker lock(&m_mutex);
        image = m_icons.value(pid);
    }
    if (!image.isNull() && requestedSize.isValid() && requestedSize != image.size())
        image = image.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (size) *size = image.size();
    return image;
}

SymbolProvider::SymbolProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

const QStringList& SymbolProvider::names() {
    static const QStringList list = {
        QStringLiteral("wind"),
        QStringLiteral("bolt.fill"),
        QStringLiteral("exclamationmark.triangle.fill"),
        QStringLiteral("gearshape.2.fill"),
        QStringLiteral("memorychip"),
        QStringLiteral("checkmark"),
        QStringLiteral("xmark"),
    };
    return list;
}

namespace {

// The heights the symbols were rendered at by the build (symbolrender), smallest first.
constexpr int kSymbolHeights[] = {10, 13, 20, 22, 24, 26, 44, 48};

// The coverage map of `name` at `height`: its size and one alpha byte a pixel.
QImage symbolCoverage(const QString& name, int height) {
    QFile file(QStringLiteral(":/brisolo/symbols/%1-%2.alpha").arg(name).arg(height));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 4) return {};
    const auto byte = [&](int i) { return static_cast<int>(static_cast<uchar>(bytes[i])); };
    const int w = byte(0) | byte(1) << 8, h = byte(2) | byte(3) << 8;
    if (w <= 0 || h <= 0 || bytes.size() != 4 + qsizetype{w} * h) return {};
    QImage map(w, h, QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y) std::memcpy(map.scanLine(y), bytes.constData() + 4 + y * w, w);
    return map;
}

}  // namespace

QImage SymbolProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QString name = id.left(slash);
    const QColor color = QColor::fromString(QLatin1Char('#') + id.mid(slash + 1));
    if (slash < 0 || !names().contains(name) || !color.isValid()) {
        if (size) *size = {};
        return {};
    }
    // The map of the height asked for, else the next larger one scaled down (or the
    // largest scaled up): the shapes are simple, and the views ask for the rendered ones.
    const int wanted = std::clamp(requestedSize.height() > 0 ? requestedSize.height() : 24, 1, 512);
    int source = kSymbolHeights[std::size(kSymbolHeights) - 1];
    for (const int h : kSymbolHeights)
        if (h >= wanted) {
            source = h;
            break;
        }
    QImage coverage = symbolCoverage(name, source);
    if (coverage.isNull()) {
        if (size) *size = {};
        return {};
    }
    QSize out(qMax(1, qRound(coverage.width() * double(wanted) / coverage.height())), wanted);
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        out = coverage.size().scaled(requestedSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    else if (requestedSize.width() > 0 && requestedSize.height() <= 0)
        out = coverage.size().scaled(QSize(requestedSize.width(), 1 << 16), Qt::KeepAspectRatio);
    out = out.boundedTo(QSize(512, 512)).expandedTo(QSize(1, 1));
    if (coverage.size() != out)
        coverage = coverage.scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The symbol's shape in the wanted colour, premultiplied.
    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    const QRgb rgb = color.rgb();
    for (int y = 0; y < out.height(); ++y) {
        const uchar* cover = coverage.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int a = cover[x];
            row[x] = qRgba(qRed(rgb) * a / 255, qGreen(rgb) * a / 255, qBlue(rgb) * a / 255, a);
        }
    }
    if (size) *size = image.size();
    return image;
}

}  // namespace brisolo
