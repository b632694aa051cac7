// Build-time tool: renders the chip symbol from its SVG into one coverage map per size
// (chip-N.alpha: N×N bytes of alpha, row after row). The program fills them with the panel's
// colour and so needs neither an SVG renderer nor an image decoder.
//   chiprender CHIP.svg OUTPUT_DIR SIZE...
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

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
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
        QByteArray bytes;
        for (int y = 0; y < size; ++y)
            bytes.append(reinterpret_cast<const char*>(alpha.constScanLine(y)), size);
        const QString path = QStringLiteral("%1/chip-%2.alpha").arg(args[2]).arg(size);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "chiprender: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
