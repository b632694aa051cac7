#include "shell/placement.h"

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace brisolo {

std::optional<double> anchorArgument(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--x"));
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

std::optional<QPointF> placeWindow(const QStringList& arguments, const QList<ScreenArea>& screens,
                                   const std::optional<ScreenArea>& mainScreen, double width) {
    const std::optional<double> x = anchorArgument(arguments);
    if (!x) return std::nullopt;
    const auto holds = [&](const ScreenArea& s) {
        return s.frame.left() <= *x && *x < s.frame.left() + s.frame.width();
    };
    const auto it = std::find_if(screens.cbegin(), screens.cend(), holds);
    std::optional<ScreenArea> screen = it != screens.cend() ? std::optional(*it) : mainScreen;
    if (!screen) return std::nullopt;
    const QRectF& v = screen->available;
    double left = *x - width * 0.5;
    left = std::max(left, v.left() + 8);
    // Applied last: on an area narrower than the window and margins, the right one wins.
    left = std::min(left, v.left() + v.width() - width - 8);
    return QPointF(left, v.top() + 6);
}

}  // namespace brisolo
