// The yardstick for the agent: a bare Qt program that shows one tray icon and, like the
// agent, changes its tooltip every 3 seconds. It reads nothing and draws nothing else.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkGray);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.setToolTip(QStringLiteral("0"));
    icon.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { icon.setToolTip(QString::number(++ticks)); });
    timer.start(3000);
    return QApplication::exec();
}
