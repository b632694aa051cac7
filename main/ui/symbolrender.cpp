// Build-time tool: renders each of the window's SVG symbols at the given heights into
// coverage maps (NAME-H.alpha: width and height as little-endian 16-bit numbers, then one
// byte of alpha per pixel, row after row). The window fills them with a colour and so
// needs no SVG renderer at run time.
//   symbolrender OUTPUT_DIR HEIGHTS SVG...     HEIGHTS like "10,13,22"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: symbolrender OUTPUT_DIR HEIGHTS SVG...\n");
        return 2;
    }
    QDir().mkpath(args[1]);
    for (qsizetype i = 3; i < args.size(); ++i) {
        QSvgRenderer renderer(args[i]);
        if (!renderer.isValid()) {
            std::fprintf(stderr, "symbolrender: cannot read %s\n", qPrintable(args[i]));
            return 1;
        }
        const QString name = QFileInfo(args[i]).completeBaseName();
        for (const QString& height : args[2].split(QLatin1Char(','))) {
            const int h = height.toInt();
            const QSize size =
                renderer.defaultSize().scaled(QSize(1 << 16, h), Qt::KeepAspectRatio);
            QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
            QByteArray bytes;
            for (const int v : {alpha.width(), alpha.height()}) {
                bytes.append(static_cast<char>(v & 0xff));
                bytes.append(static_cast<char>(v >> 8));
            }
            for (int y = 0; y < alpha.height(); ++y)
                bytes.append(reinterpret_cast<const char*>(alpha.constScanLine(y)), alpha.width());
            const QString path = QStringLiteral("%1/%2-%3.alpha").arg(args[1], name, height);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "symbolrender: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
