#include "ui/palette.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace brisolo {

QColor tintColor(Tint tint) {
    switch (tint) {
        case Tint::blue:
            return QColor(0, 122, 255);
        case Tint::orange:
            return QColor(255, 149, 0);
        case Tint::green:
            return QColor(40, 205, 65);
        case Tint::red:
            return QColor(255, 59, 48);
    }
    return {};
}

// sRGB, opaque, made once.
QColor appsColor() {
    static const QColor c = QColor::fromRgbF(0.31f, 0.51f, 0.98f);
    return c;
}

QColor systemColor() {
    static const QColor c = QColor::fromRgbF(0.61f, 0.42f, 0.95f);
    return c;
}

QColor compressedColor() {
    static const QColor c = QColor::fromRgbF(0.98f, 0.62f, 0.24f);
    return c;
}

QColor cacheColor() {
    static const QColor c = QColor::fromRgbF(0.55f, 0.58f, 0.64f);
    return c;
}

Palette::Palette(QObject* parent) : QObject(parent) {
    if (qApp) qApp->installEventFilter(this);
}

bool Palette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) emit desktopChanged();
    return QObject::eventFilter(watched, event);
}

namespace {

QPalette desktop() {
    return QGuiApplication::palette();
}

}  // namespace

// The desktop gives one text colour; the dimmer levels are that colour, fainter.
QColor Palette::primary() const {
    return alpha(desktop().color(QPalette::WindowText), 0.88);
}

QColor Palette::secondary() const {
    return alpha(desktop().color(QPalette::WindowText), 0.56);
}

QColor Palette::tertiary() const {
    return alpha(desktop().color(QPalette::WindowText), 0.34);
}

QColor Palette::background() const {
    return desktop().color(QPalette::Window);
}

QColor Palette::accent() const {
    return desktop().color(QPalette::Highlight);
}

QColor Palette::accentText() const {
    return desktop().color(QPalette::HighlightedText);
}

QColor Palette::control() const {
    return desktop().color(QPalette::Button);
}

QColor Palette::alpha(const QColor& base, double opacity) {
    QColor c = base;
    c.setAlphaF(static_cast<float>(base.alphaF() * opacity));
    return c;
}

}  // namespace brisolo
