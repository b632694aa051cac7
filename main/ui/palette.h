#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>

namespace brisolo {

// The four accents of the window, named for what they are.
enum class Tint { blue, orange, green, red };

QColor tintColor(Tint tint);

// The memory categories, in the order bar and legend show them.
QColor appsColor();
QColor systemColor();
QColor compressedColor();
QColor cacheColor();

// Colours for the views: the accents and categories above, and the foreground levels and
// window background of the desktop's palette, so a dark desktop gets a dark window. QML
// knows it as Colors: QtQuick has a Palette of its own.
class Palette : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor apps READ apps CONSTANT)
    Q_PROPERTY(QColor system READ system CONSTANT)
    Q_PROPERTY(QColor compressed READ compressed CONSTANT)
    Q_PROPERTY(QColor cache READ cache CONSTANT)
    Q_PROPERTY(QColor primary READ primary NOTIFY desktopChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY desktopChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY desktopChanged)
    Q_PROPERTY(QColor background READ background NOTIFY desktopChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY desktopChanged)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY desktopChanged)
    Q_PROPERTY(QColor control READ control NOTIFY desktopChanged)

public:
    explicit Palette(QObject* parent = nullptr);

    QColor blue() const { return tintColor(Tint::blue); }
    QColor orange() const { return tintColor(Tint::orange); }
    QColor green() const { return tintColor(Tint::green); }
    QColor red() const { return tintColor(Tint::red); }
    QColor apps() const { return appsColor(); }
    QColor system() const { return systemColor(); }
    QColor compressed() const { return compressedColor(); }
    QColor cache() const { return cacheColor(); }
    QColor primary() const;
    QColor secondary() const;
    QColor tertiary() const;
    QColor background() const;
    QColor accent() const;
    QColor accentText() const;
    QColor control() const;

    // `base` at `opacity` times its own alpha.
    Q_INVOKABLE static QColor alpha(const QColor& base, double opacity);

signals:
    void desktopChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace brisolo
