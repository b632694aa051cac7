// The yardstick for the window process: a bare Qt Quick window of the same size with one
// line of text, on the same software scene graph, and nothing else.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(
        "import QtQuick\nWindow { width: 400; height: 520; visible: true; "
        "Text { anchors.centerIn: parent; text: \"Brisolo\" } }");
    return engine.rootObjects().isEmpty() ? 1 : QGuiApplication::exec();
}
