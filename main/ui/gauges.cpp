#include "ui/gauges.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>

namespace brisolo {

RingArc::RingArc(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &RingArc::changed, this, [this] { update(); });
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

void RingArc::paint(QPainter* painter) {
    const qreal r = (qMin(width(), height()) - m_lineWidth) / 2;
    const QPointF centre(width() / 2, height() / 2);
    // QConicalGradient runs counter-clockwise from its angle; 180 puts the seam at 9 o'clock
    // with the colours running clockwise from faint to full as seen from 12 o'clock.
    QConicalGradient gradient(centre, 180);
    gradient.setColorAt(0, m_tint);
    gradient.setColorAt(1, m_fadedTint);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QBrush(gradient), m_lineWidth, Qt::SolidLine, Qt::RoundCap));
    painter->setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // Angles in sixteenths of a degree, counter-clockwise from 3 o'clock.
    painter->drawArc(circle, 90 * 16, -qRound(m_sweep * 16));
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
