#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <optional>

namespace brisolo {

// One screen in global coordinates (y grows downward) and its area without panels, in Qt's
// device-independent pixels, and how many of the display's own pixels make one of them.
struct ScreenArea {
    QRectF frame;
    QRectF available;
    double scale = 1;
};

// Where the window opens: near the "--x" (and "--y", where given) anchor of `arguments`, a
// click on a panel item or the pointer on its menu in the display's own pixels, on the
// screen that holds it (by x alone without a y; else `mainScreen`). The panel's side is the
// reserved strip the anchor lies in, else the reserved strip nearest to it, else the screen edge
// nearest to it; without a y, a bottom strip alone means a bottom panel, anything else a top one.
// The window opens 6 off that side's inner edge (below a top panel, above a bottom one, beside a
// side panel), centred on the anchor along it, and 8 inside the other sides of the available area;
// where the area is too small, the right and the top margins win. Nothing means: centre it.
std::optional<QPointF> placeWindow(const QStringList& arguments, const QList<ScreenArea>& screens,
                                   const std::optional<ScreenArea>& mainScreen, QSizeF size);

// `topLeft` moved the least so that a window of `size` lies inside `area`; where it cannot,
// its left and top edges stay inside. For a window being dragged.
QPointF keepInside(QPointF topLeft, QSizeF size, const QRectF& area);

// The number after `name` ("--x", "--y"): the whole text in strtod's syntax read in the C
// locale, no leading white space. Not-a-number counts as no number.
std::optional<double> numberArgument(const QStringList& arguments, const QString& name);

inline std::optional<double> anchorArgument(const QStringList& arguments) {
    return numberArgument(arguments, QStringLiteral("--x"));
}

}  // namespace brisolo
