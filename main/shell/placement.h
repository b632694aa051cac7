#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <optional>

namespace brisolo {

// One screen in global coordinates (y grows downward) and its area without panels.
struct ScreenArea {
    QRectF frame;
    QRectF available;
};

// The window's top-left corner under the "--x" anchor of `arguments`: on the first screen
// whose horizontal extent holds it, else on `mainScreen`, centred under the anchor, kept
// 8 from the available area's sides and 6 below its top. Nothing means: centre it.
std::optional<QPointF> placeWindow(const QStringList& arguments, const QList<ScreenArea>& screens,
                                   const std::optional<ScreenArea>& mainScreen, double width);

// The number after "--x": the whole text in strtod's syntax read in the C locale, no
// leading white space. Not-a-number counts as no number.
std::optional<double> anchorArgument(const QStringList& arguments);

}  // namespace brisolo
