#include "shell/placement.h"

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace brisolo {

namespace {

enum class Side { top, bottom, left, right };

constexpr double kPanelGap = 6;  // off the panel's inner edge
constexpr double kMargin = 8;    // inside the other sides
// A point this close to a screen edge without a reserved strip is taken to be on a panel
// there, as thick as twice its distance.
constexpr double kOnPanel = 48;

struct Margins {
    double left = kMargin, top = kMargin, right = kMargin, bottom = kMargin;
};

QPointF clampInto(QPointF p, QSizeF size, const QRectF& area, const Margins& m) {
    double x = std::max(p.x(), area.left() + m.left);
    // Applied last: on an area narrower than the window and margins, the right one wins.
    x = std::min(x, area.left() + area.width() - size.width() - m.right);
    double y = std::min(p.y(), area.top() + area.height() - size.height() - m.bottom);
    // And the top one, so that the window's top stays reachable.
    y = std::max(y, area.top() + m.top);
    return {x, y};
}

}  // namespace

std::optional<double> numberArgument(const QStringList& arguments, const QString& name) {
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    const QByteArray text = arguments.at(at + 1).toUtf8();
    if (text.isEmpty() || std::isspace(static_cast<unsigned char>(text.front())) ||
        text.contains('\0'))
        return std::nullopt;
    // The program runs under the user's locale; the argument is read as C reads it.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    const double value = strtod_l(text.constData(), &end, cLocale);
    if (end != text.constData() + text.size() || std::isnan(value)) return std::nullopt;
    return value;
}

QPointF keepInside(QPointF topLeft, QSizeF size, const QRectF& area) {
    return clampInto(topLeft, size, area, {0, 0, 0, 0});
}

std::optional<QPointF> placeWindow(const QStringList& arguments, const QList<ScreenArea>& screens,
                                   const std::optional<ScreenArea>& mainScreen, QSizeF size) {
    std::optional<double> x = numberArgument(arguments, QStringLiteral("--x"));
    if (!x) return std::nullopt;
    std::optional<double> y = numberArgument(arguments, QStringLiteral("--y"));
    // Panels send the display's own pixels. A screen's origin is the same in both kinds;
    // its extent in the display's pixels is `scale` times larger.
    const auto holdsX = [&](const ScreenArea& s) {
        const double scale = s.scale > 0 ? s.scale : 1;
        return s.frame.left() <= *x && *x < s.frame.left() + s.frame.width() * scale;
    };
    const auto holdsPoint = [&](const ScreenArea& s) {
        const double scale = s.scale > 0 ? s.scale : 1;
        return holdsX(s) && s.frame.top() <= *y && *y < s.frame.top() + s.frame.height() * scale;
    };
    auto it = y ? std::find_if(screens.cbegin(), screens.cend(), holdsPoint) : screens.cend();
    if (it == screens.cend()) it = std::find_if(screens.cbegin(), screens.cend(), holdsX);
    const std::optional<ScreenArea> screen = it != screens.cend() ? std::optional(*it) : mainScreen;
    if (!screen) return std::nullopt;
    if (const double scale = screen->scale; scale > 0 && scale != 1) {
        x = screen->frame.left() + (*x - screen->frame.left()) / scale;
        if (y) y = screen->frame.top() + (*y - screen->frame.top()) / scale;
    }
    const QRectF& f = screen->frame;
    const QRectF& v = screen->available;

    // The reserved strip of each side, and how far the anchor is from each side's edge.
    const double strip[] = {v.top() - f.top(), f.bottom() - v.bottom(), v.left() - f.left(),
                            f.right() - v.right()};
    const auto reserved = [&](Side s) { return strip[static_cast<int>(s)] > 0; };
    Side side = Side::top;
    double line = v.top();  // the panel's inner edge on that side
    if (!y) {
        side = reserved(Side::bottom) && !reserved(Side::top) ? Side::bottom : Side::top;
        line = side == Side::top ? v.top() : v.top() + v.height();
    } else {
        const QPointF p(*x, *y);
        const double toArea[] = {p.y() - v.top(), v.top() + v.height() - p.y(), p.x() - v.left(),
                                 v.left() + v.width() - p.x()};
        const double toFrame[] = {p.y() - f.top(), f.top() + f.height() - p.y(), p.x() - f.left(),
                                  f.left() + f.width() - p.x()};
        const Side sides[] = {Side::top, Side::bottom, Side::left, Side::right};
        std::optional<Side> chosen;
        // Inside a reserved strip: that strip's panel.
        for (const Side s : sides)
            if (reserved(s) && toArea[static_cast<int>(s)] < 0) {
                chosen = s;
                break;
            }
        // Else the nearest reserved strip.
        if (!chosen)
            for (const Side s : sides)
                if (reserved(s) &&
                    (!chosen || toArea[static_cast<int>(s)] < toArea[static_cast<int>(*chosen)]))
                    chosen = s;
        const bool anyStrip = chosen.has_value();
        // Else the nearest screen edge.
        if (!chosen) {
            chosen = Side::top;
            for (const Side s : sides)
                if (toFrame[static_cast<int>(s)] < toFrame[static_cast<int>(*chosen)]) chosen = s;
        }
        side = *chosen;
        const double areaEdge[] = {v.top(), v.top() + v.height(), v.left(), v.left() + v.width()};
        line = areaEdge[static_cast<int>(side)];
        if (!anyStrip) {
            const double d = std::max(0.0, toFrame[static_cast<int>(side)]);
            const double frameEdge[] = {f.top(), f.top() + f.height(), f.left(),
                                        f.left() + f.width()};
            const double inward = d <= kOnPanel ? 2 * d : d;
            const bool growsDown = side == Side::top || side == Side::left;
            line = frameEdge[static_cast<int>(side)] + (growsDown ? inward : -inward);
        }
    }

    Margins m;
    QPointF topLeft;
    const double w = size.width(), h = size.height();
    switch (side) {
        case Side::top:
            m.top = kPanelGap;
            topLeft = {*x - w / 2, line + kPanelGap};
            break;
        case Side::bottom:
            m.bottom = kPanelGap;
            topLeft = {*x - w / 2, line - kPanelGap - h};
            break;
        case Side::left:
            m.left = kPanelGap;
            topLeft = {line + kPanelGap, *y - h / 2};
            break;
        case Side::right:
            m.right = kPanelGap;
            topLeft = {line - kPanelGap - w, *y - h / 2};
            break;
    }
    return clampInto(topLeft, size, v, m);
}

}  // namespace brisolo
