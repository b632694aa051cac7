#pragma once

#include <QtQml/qqml.h>

#include <QColor>
#include <QQuickPaintedItem>

namespace brisolo {

// The ring: a track of `trackColor` and over it an arc, both a stroke `lineWidth` wide
// whose outer edge touches the item. The arc has round ends, runs from 12 o'clock clockwise
// over `sweep` degrees and is filled with an angular gradient from `tint` to `fadedTint`
// whose seam lies at 9 o'clock. Painted with QPainter: on the software scene graph straight
// into the window, on any other into one image of its own (a painted item would keep two).
class RingArc : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal sweep MEMBER m_sweep WRITE setSweep NOTIFY changed)
    Q_PROPERTY(qreal lineWidth MEMBER m_lineWidth WRITE setLineWidth NOTIFY changed)
    Q_PROPERTY(QColor tint MEMBER m_tint WRITE setTint NOTIFY changed)
    Q_PROPERTY(QColor fadedTint MEMBER m_fadedTint WRITE setFadedTint NOTIFY changed)
    Q_PROPERTY(QColor trackColor MEMBER m_trackColor WRITE setTrackColor NOTIFY changed)

public:
    // What is painted, apart from the item: the scene graph paints from its own copy.
    struct Shape {
        qreal width = 0, height = 0, sweep = 0, lineWidth = 0;
        QColor tint, fadedTint, trackColor;
        void paint(QPainter* painter) const;
    };

    explicit RingArc(QQuickItem* parent = nullptr);

    void setSweep(qreal sweep);
    void setLineWidth(qreal width);
    void setTint(const QColor& tint);
    void setFadedTint(const QColor& tint);
    void setTrackColor(const QColor& color);

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    Shape shape() const;

    qreal m_sweep = 0;
    qreal m_lineWidth = 1;
    QColor m_tint, m_fadedTint, m_trackColor = Qt::transparent;
};

// The corners of the item outside a capsule (a rectangle with half-round ends), filled with
// `color`: laid over a row of plain rectangles, it gives them round ends.
class CapsuleCorners : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor NOTIFY changed)

public:
    explicit CapsuleCorners(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    void setColor(const QColor& color);

signals:
    void changed();

private:
    QColor m_color;
};

}  // namespace brisolo
