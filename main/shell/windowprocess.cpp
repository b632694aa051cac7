#include <QtQml/qqmlextensionplugin.h>

#include <QDBusConnection>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <future>
#include <thread>

#include "platform/systemplatform.h"
#include "platform/windowname.h"
#include "shell/processes.h"
#include "shell/uidelegate.h"

// The views' module is linked in, not looked for on disk.
Q_IMPORT_QML_PLUGIN(BrisoloViewsPlugin)

namespace brisolo {

namespace {

// On a Wayland desktop with XWayland the window goes through X11: only there can it place
// itself at the panel, stay out of task bars and see another window become active.
void preferXWayland() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.isEmpty() || chosen.startsWith("wayland")) qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace

int runWindowProcess(int argc, char** argv) {
    preferXWayland();
    // The software scene graph starts in a third of OpenGL's time and memory; a user who
    // wants another one says so with QT_QUICK_BACKEND.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brisolo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brisolo.Brisolo"));
    // The session bus and the name, then the font list, on a thread of their own while the
    // views are set up: connecting takes a few round trips, and the first text would wait
    // for the font list, which takes longer than the rest of the start-up before it.
    WindowName name;
    std::promise<bool> claimed;
    std::future<bool> ours = claimed.get_future();
    const std::jthread early([&name, &claimed] {
        claimed.set_value(name.claim(QDBusConnection::sessionBus()));
        QFontDatabase::families();
    });
    const SystemPlatform system;
    UIDelegate delegate(system.platform(), QCoreApplication::arguments());
    name.setHandlers({
        .raise = [&delegate] { delegate.raiseWindow(); },
        .quit = [&delegate] { delegate.requestClose(); },
    });
    // One window per session: a second one brings the first to the front instead.
    delegate.setShowGate([&name, &ours] {
        if (ours.get()) return true;
        name.askOwnerToRaise(std::chrono::seconds(2));
        return false;
    });
    QTimer::singleShot(0, &delegate, &UIDelegate::applicationDidFinishLaunching);
    return app.exec();
}

}  // namespace brisolo
