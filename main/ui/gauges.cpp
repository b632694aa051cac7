#include "ui/gauges.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <memory>

namespace brisolo {

namespace {

// The image's texture, kept until the next one is in place or the node goes: image nodes
// of the scene graph's back ends differ in whether they delete a texture they are given.
struct ImageHolder : QSGNode {
    QSGImageNode* image = nullptr;  // the only child, owned as one
    std::unique_ptr<QSGTexture> texture;
};

// On the software scene graph the ring is painted straight into the window as it is drawn:
// no image of its own to keep, and none made anew for each frame of its animation. It
// paints what the last sync handed it.
class RingPainterNode : public QSGRenderNode {
public:
    explicit RingPainterNode(QQuickWindow* window) : m_window(window) {}

    RingArc::Shape shape;
    QRectF bounds;

    void render(const RenderState* state) override {
        auto* painter = static_cast<QPainter*>(m_window->rendererInterface()->getResource(
            m_window, QSGRendererInterface::PainterResource));
        if (!painter) return;
        painter->save();
        if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        shape.paint(painter);
        painter->restore();
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return bounds; }

private:
    QQuickWindow* m_window;
};

}  // namespace

RingArc::RingArc(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    connect(this, &RingArc::changed, this, [this] { update(); });
}

void RingArc::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode* RingArc::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize pixels = (size() * ratio).toSize();
    if (pixels.isEmpty()) {
        delete old;
        return nullptr;
    }
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto* node = static_cast<RingPainterNode*>(old);
        if (!node) node = new RingPainterNode(window());
        node->shape = shape();
        node->bounds = boundingRect();
        node->markDirty(QSGNode::DirtyMaterial);
        return node;
    }
    auto* holder = static_cast<ImageHolder*>(old);
    if (!holder) {
        holder = new ImageHolder;
        holder->image = window()->createImageNode();
        holder->image->setFiltering(QSGTexture::Linear);
        holder->appendChildNode(holder->image);
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        shape().paint(&painter);
    }
    std::unique_ptr<QSGTexture> texture(window()->createTextureFromImage(image));
    holder->image->setTexture(texture.get());
    holder->image->setRect(boundingRect());
    holder->texture = std::move(texture);
    return holder;
}

void RingArc::setSweep(qreal sweep) {
    if (qFuzzyCompare(m_sweep, sweep)) return;
    m_sweep = sweep;
    emit changed();
}

void RingArc::setLineWidth(qreal width) {
    if (qFuzzyCompare(m_lineWidth, width)) return;
    m_lineWidth = width;
    emit changed();
}

void RingArc::setTint(const QColor& tint) {
    if (m_tint == tint) return;
    m_tint = tint;
    emit changed();
}

void RingArc::setFadedTint(const QColor& tint) {
    if (m_fadedTint == tint) return;
    m_fadedTint = tint;
    emit changed();
}

void RingArc::setTrackColor(const QColor& color) {
    if (m_trackColor == color) return;
    m_trackColor = color;
    emit changed();
}

RingArc::Shape RingArc::shape() const {
    return {width(), height(), m_sweep, m_lineWidth, m_tint, m_fadedTint, m_trackColor};
}

void RingArc::Shape::paint(QPainter* painter) const {
    const qreal r = (qMin(width, height) - lineWidth) / 2;
    const QPointF centre(width / 2, height / 2);
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(trackColor, lineWidth));
    painter->drawEllipse(circle);
    // QConicalGradient runs counter-clockwise from its angle; 180 puts the seam at 9 o'clock
    // with the colours running clockwise from faint to full as seen from 12 o'clock.
    QConicalGradient gradient(centre, 180);
    gradient.setColorAt(0, tint);
    gradient.setColorAt(1, fadedTint);
    painter->setPen(QPen(QBrush(gradient), lineWidth, Qt::SolidLine, Qt::RoundCap));
    // Angles in sixteenths of a degree, counter-clockwise from 3 o'clock.
    painter->drawArc(circle, 90 * 16, -qRound(sweep * 16));
}

CapsuleCorners::CapsuleCorners(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &CapsuleCorners::changed, this, [this] { update(); });
}

void CapsuleCorners::setColor(const QColor& color) {
    if (m_color == color) return;
    m_color = color;
    emit changed();
}

void CapsuleCorners::paint(QPainter* painter) {
    const QRectF area(0, 0, width(), height());
    const qreal r = height() / 2;
    QPainterPath corners;
    corners.setFillRule(Qt::OddEvenFill);
    corners.addRect(area);
    corners.addRoundedRect(area, r, r);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(corners, m_color);
}

}  // namespace brisolo
