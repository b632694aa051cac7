// Build-time tool: renders the chip symbol from its SVG into one PNG per size, whose alpha
// is all the program uses. The program itself then needs no SVG renderer.
//   chiprender CHIP.svg OUTPUT_DIR SIZE...
#include <QDir>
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
        const QString path = QStringLiteral("%1/chip-%2.png").arg(args[2]).arg(size);
        if (!image.save(path)) {
            std::fprintf(stderr, "chiprender: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
