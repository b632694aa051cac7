#pragma once

// Reading a panel from a screenshot as a user would look at it: where the chip is, whatever
// colour the host gave it, how well it stands out from the panel, and what the label beside
// it says (by OCR).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "support/childprocess.h"

namespace brisolo::testing {

// WCAG's relative luminance of an sRGB colour, 0 to 1.
inline double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// WCAG's contrast ratio, 1 (none) to 21 (black on white); 3 is its floor for symbols.
inline double contrastRatio(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest colour in `area`: a panel's background.
inline QRgb commonestColour(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000];
    QRgb best = 0xff000000;
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    return best;
}

// The symbol's coverage (0 to 1) at `size`, and the ring a one-pixel outline adds around it.
struct ChipShape {
    int size = 0;
    std::vector<double> body, ring;
};

inline ChipShape chipShape(const QString& svg, int size) {
    QSvgRenderer renderer(svg);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    ChipShape shape{size, std::vector<double>(size_t(size) * size),
                    std::vector<double>(size_t(size) * size)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            shape.body[size_t(y) * size + x] = qAlpha(image.pixel(x, y)) / 255.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double near = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < size && y + dy < size)
                        near = std::max(near, shape.body[size_t(y + dy) * size + x + dx]);
            shape.ring[size_t(y) * size + x] =
                std::max(0.0, near - shape.body[size_t(y) * size + x]);
        }
    return shape;
}

// Where the chip was found, how sure (normalised correlation, 0 to 1), and how it stands out:
// the WCAG ratio of the symbol's own pixels, or of its outline where that is what shows,
// against the panel's background.
struct ChipSighting {
    QRect box;
    double correlation = 0;
    QRgb panel = 0, ink = 0;
    double contrast = 1;
};

// Looks for the chip in `area` of `shot` at the sizes panels draw it: the best correlation of
// the luminance with the symbol's shape (a host that recolours it) or with its outline (our
// images on a panel of their own light colour).
inline ChipSighting findChip(const QImage& shot, const QRect& area, const QString& svg) {
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area.intersected(image.rect());
    std::vector<double> lum(size_t(image.width()) * image.height());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            lum[size_t(y) * image.width() + x] = luminance(image.pixel(x, y));
    ChipSighting best;
    ChipShape bestShape;
    for (const int size : {16, 18, 20, 22, 24, 26, 28, 32}) {
        const ChipShape shape = chipShape(svg, size);
        for (const std::vector<double>* pattern : {&shape.body, &shape.ring}) {
            double mean = 0;
            for (const double v : *pattern) mean += v;
            mean /= pattern->size();
            std::vector<double> centred(pattern->size());
            double norm = 0;
            for (size_t i = 0; i < centred.size(); ++i) {
                centred[i] = (*pattern)[i] - mean;
                norm += centred[i] * centred[i];
            }
            for (int y = inside.top(); y + size <= inside.bottom() + 1; ++y)
                for (int x = inside.left(); x + size <= inside.right() + 1; ++x) {
                    double sum = 0, sumSq = 0, cross = 0;
                    for (int j = 0; j < size; ++j) {
                        const double* row = &lum[size_t(y + j) * image.width() + x];
                        const double* t = &centred[size_t(j) * size];
                        for (int i = 0; i < size; ++i) {
                            sum += row[i];
                            sumSq += row[i] * row[i];
                            cross += row[i] * t[i];
                        }
                    }
                    const double n = double(size) * size;
                    const double variance = sumSq - sum * sum / n;
                    if (variance < 1e-6) continue;
                    const double r = std::abs(cross) / std::sqrt(variance * norm);
                    if (r > best.correlation) {
                        best.correlation = r;
                        best.box = QRect(x, y, size, size);
                        bestShape = shape;
                    }
                }
        }
    }
    if (best.box.isEmpty()) return best;
    // The panel behind the chip: the commonest colour of a frame just around it (the strip
    // may hold more of the bare screen than of a small tray).
    {
        QHash<QRgb, int> counts;
        const QRect frame = best.box.adjusted(-3, -3, 3, 3).intersected(image.rect());
        for (int y = frame.top(); y <= frame.bottom(); ++y)
            for (int x = frame.left(); x <= frame.right(); ++x)
                if (!best.box.adjusted(-1, -1, 1, 1).contains(x, y)) ++counts[image.pixel(x, y)];
        int most = -1;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            if (it.value() > most) {
                best.panel = it.key();
                most = it.value();
            }
    }
    // The median colour of the symbol's solid pixels, and of its outline's.
    const auto median = [&](const std::vector<double>& cover) {
        std::vector<QRgb> pixels;
        for (int j = 0; j < bestShape.size; ++j)
            for (int i = 0; i < bestShape.size; ++i)
                if (cover[size_t(j) * bestShape.size + i] >= 0.75)
                    pixels.push_back(image.pixel(best.box.x() + i, best.box.y() + j));
        if (pixels.empty()) return best.panel;
        std::sort(pixels.begin(), pixels.end(),
                  [](QRgb a, QRgb b) { return luminance(a) < luminance(b); });
        return pixels[pixels.size() / 2];
    };
    for (const QRgb ink : {median(bestShape.body), median(bestShape.ring)}) {
        if (const double c = contrastRatio(ink, best.panel); c > best.contrast) {
            best.contrast = c;
            best.ink = ink;
        }
    }
    return best;
}

// The label right of `chip`: the columns that hold ink, up to the first wide gap.
inline QRect labelRight(const QImage& shot, const QRect& chip, QRgb panel, int gap = 12) {
    const int top = std::max(0, chip.top() - 6),
              bottom = std::min(shot.height() - 1, chip.bottom() + 6);
    int first = -1, last = -1;
    for (int x = chip.right() + 1; x < shot.width(); ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y)
            ink = contrastRatio(shot.pixel(x, y), panel) > 1.6;
        if (ink) {
            if (first < 0) first = x;
            last = x;
        } else if (first >= 0 && x - last > gap) {
            break;
        } else if (first < 0 && x - chip.right() > 2 * gap) {
            break;
        }
    }
    if (first < 0) return {};
    return QRect(QPoint(first, top), QPoint(last, bottom));
}

// The box around every pixel of `area` that differs between two screenshots: what appeared.
inline QRect changedBox(const QImage& before, const QImage& after, const QRect& area) {
    QRect box;
    const QRect inside = area.intersected(before.rect()).intersected(after.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (contrastRatio(before.pixel(x, y), after.pixel(x, y)) > 1.3)
                box |= QRect(x, y, 1, 1);
    return box;
}

// What tesseract reads in `area`, scaled up four times and turned dark on light, as one line
// of text (or, with `block`, as a block of lines); `work` is a folder for its files.
inline QString readText(const QImage& shot, const QRect& area, const QString& work,
                        const QString& name, bool block = false) {
    QImage crop = shot.copy(area.adjusted(-4, -4, 4, 4)).convertToFormat(QImage::Format_RGB32);
    if (luminance(commonestColour(crop, crop.rect())) < 0.4) crop.invertPixels();
    crop = crop.scaled(crop.size() * 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
               .convertToFormat(QImage::Format_RGB32);
    const QString png = QDir(work).filePath(name + QStringLiteral(".png"));
    const QString base = QDir(work).filePath(name);
    if (!crop.save(png)) return {};
    ChildProcess ocr({"/usr/bin/tesseract", png.toStdString(), base.toStdString(), "--psm",
                      block ? "6" : "7", "-l", "eng"});
    if (!exitedWith(ocr.waitExit(std::chrono::seconds(30)), 0)) return {};
    QFile text(base + QStringLiteral(".txt"));
    if (!text.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(text.readAll()).simplified();
}

// " 3,4 GB" or " 812 MB" as the panel shows it, read back by OCR (which may drop the space).
inline bool isGermanAmount(const QString& text) {
    static const QRegularExpression amount(QStringLiteral("^\\d{1,4}(,\\d)? ?[GM]B$"));
    return amount.match(text).hasMatch();
}

// Saves `area` of `shot`, small, for the record.
inline void saveCrop(const QImage& shot, const QRect& area, const QString& path) {
    shot.copy(area).save(path);
}

}  // namespace brisolo::testing
