#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include "platform/systemplatform.h"
#include "shell/processes.h"
#include "shell/uidelegate.h"

// The views' module is linked in, not looked for on disk.
Q_IMPORT_QML_PLUGIN(BrisoloViewsPlugin)

namespace brisolo {

int runWindowProcess(int argc, char** argv) {
    // The software scene graph starts in a third of OpenGL's time and memory; a user who
    // wants another one says so with QT_QUICK_BACKEND.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brisolo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brisolo.Brisolo"));
    const SystemPlatform system;
    UIDelegate delegate(system.platform(), QCoreApplication::arguments());
    QTimer::singleShot(0, &delegate, &UIDelegate::applicationDidFinishLaunching);
    return app.exec();
}

}  // namespace brisolo
