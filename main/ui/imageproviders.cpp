#include "ui/imageproviders.h"

#include <QColor>
#include <QMutexLocker>
#include <QPainter>
#include <QSvgRenderer>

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

QImage SymbolProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QString name = id.left(slash);
    const QColor color = QColor::fromString(QLatin1Char('#') + id.mid(slash + 1));
    if (slash < 0 || !names().contains(name) || !color.isValid()) {
        if (size) *size = {};
        return {};
    }
    QSvgRenderer svg(QStringLiteral(":/qt/qml/Brisolo/symbols/%1.svg").arg(name));
    QSize out = svg.defaultSize();
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        out = svg.defaultSize().scaled(requestedSize, Qt::KeepAspectRatio);
    else if (requestedSize.height() > 0)
        out = svg.defaultSize().scaled(QSize(1 << 16, requestedSize.height()), Qt::KeepAspectRatio);
    else if (requestedSize.width() > 0)
        out = svg.defaultSize().scaled(QSize(requestedSize.width(), 1 << 16), Qt::KeepAspectRatio);
    out = out.boundedTo(QSize(512, 512)).expandedTo(QSize(1, 1));
    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    // The symbol's shape in the wanted colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    if (size) *size = image.size();
    return image;
}

}  // namespace brisolo
