// Build-time tool: renders the chip symbol from its SVG into the images a status item sends
// (chip-N.argb: N×N pixels, row after row, each as alpha, red, green, blue bytes, not
// premultiplied: the StatusNotifierItem layout). The symbol is light with a dark outline, so
// that it reads on a light panel as on a dark one when a host draws the images as they are;
// hosts that recolour draw the symbolic SVG instead. The program only copies the bytes.
//   chiprender CHIP.svg OUTPUT_DIR SIZE...
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kFill[3] = {0xf4, 0xf4, 0xf4};
constexpr double kOutline[3] = {0x1c, 0x1c, 0x1c};

// The symbol's coverage at `size`, 0 to 1.
std::vector<double> coverage(QSvgRenderer& renderer, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    std::vector<double> out(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out[size_t(y) * size + x] = alpha.constScanLine(y)[x] / 255.0;
    return out;
}

// The coverage grown by `radius` pixels: the outline's.
std::vector<double> grown(const std::vector<double>& shape, int size, double radius) {
    const int reach = int(std::ceil(radius));
    std::vector<double> out(shape.size(), 0.0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double best = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= size || sy >= size) continue;
                    // Partial weight at the rim keeps the outline's edge smooth.
                    const double weight =
                        std::clamp(radius + 1 - std::hypot(double(dx), double(dy)), 0.0, 1.0);
                    best = std::max(best, shape[size_t(sy) * size + sx] * weight);
                }
            out[size_t(y) * size + x] = best;
        }
    return out;
}

QByteArray twoTone(QSvgRenderer& renderer, int size) {
    const std::vector<double> shape = coverage(renderer, size);
    const std::vector<double> outline = grown(shape, size, std::max(1.0, size / 24.0));
    QByteArray bytes;
    bytes.reserve(size * size * 4);
    for (size_t i = 0; i < shape.size(); ++i) {
        // The light fill over the dark outline.
        const double a = shape[i] + outline[i] * (1 - shape[i]);
        bytes.append(char(std::lround(a * 255)));
        for (int c = 0; c < 3; ++c) {
            const double v =
                a > 0 ? (kFill[c] * shape[i] + kOutline[c] * outline[i] * (1 - shape[i])) / a : 0;
            bytes.append(char(std::lround(v)));
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: chiprender CHIP.svg OUTPUT_DIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "chiprender: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QDir().mkpath(args[2]);
    for (qsizetype i = 3; i < args.size(); ++i) {
        const int size = args[i].toInt();
        const QByteArray bytes = twoTone(renderer, size);
        const QString path = QStringLiteral("%1/chip-%2.argb").arg(args[2]).arg(size);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "chiprender: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
