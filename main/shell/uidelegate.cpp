#include "shell/uidelegate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include "platform/windowhints.h"
#include "shell/placement.h"
#include "ui/targetmodels.h"
#include "ui/views.h"

namespace brisolo {

UIDelegate::UIDelegate(const Platform& platform, const QStringList& arguments, QObject* parent)
    : QObject(parent), m_arguments(arguments), m_model(platform) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) m_wasActive = true;
                // Only a loss of an activation counts, not the start before the first one.
                else if (m_wasActive)
                    applicationDidResignActive();
            });
}

UIDelegate::~UIDelegate() {
    // The views observe the model: they go first.
    m_engine.reset();
}

void UIDelegate::applicationDidFinishLaunching() {
    m_engine = std::make_unique<QQmlApplicationEngine>();
    SheetModel* sheet = installViews(*m_engine, m_model);
    m_engine->setInitialProperties({
        {QStringLiteral("cleaner"), QVariant::fromValue(&m_model)},
        {QStringLiteral("sheetModel"), QVariant::fromValue(sheet)},
    });
    m_engine->load(mainViewUrl());
    const QList<QObject*> roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!m_window) {
        qCritical("brisolo: the window could not be built");
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return;
    }
    m_window->installEventFilter(this);
    keepOutOfTaskbar(*m_window);
    placeWindow();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

bool UIDelegate::windowShouldClose() const {
    return m_model.stage() != Cleaner::Stage::Running;
}

void UIDelegate::applicationDidResignActive() {
    if (m_model.stage() == Cleaner::Stage::Running) return;
    QCoreApplication::quit();
}

bool UIDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close) {
        if (!windowShouldClose()) {
            event->ignore();
            return true;
        }
        // Closing the window ends the process, whatever else is still around.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
}

void UIDelegate::placeWindow() {
    // A Wayland client cannot place its window; the compositor does.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    QList<ScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append({screen->geometry(), screen->availableGeometry()});
    std::optional<ScreenArea> mainScreen;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        mainScreen = ScreenArea{primary->geometry(), primary->availableGeometry()};
    const auto topLeft = brisolo::placeWindow(m_arguments, screens, mainScreen, m_window->width());
    if (topLeft) {
        m_window->setPosition(qRound(topLeft->x()), qRound(topLeft->y()));
        return;
    }
    // Centred on the screen it would open on.
    if (const QScreen* screen =
            m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_window->setPosition(area.x() + (area.width() - m_window->width()) / 2,
                              area.y() + (area.height() - m_window->height()) / 2);
    }
}

}  // namespace brisolo
