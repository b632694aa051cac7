#include "shell/uidelegate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include "platform/activewindow.h"
#include "platform/windowhints.h"
#include "shell/placement.h"
#include "ui/targetmodels.h"
#include "ui/views.h"

namespace brisolo {

namespace {

constexpr std::chrono::milliseconds kActiveSettle{150};

}  // namespace

UIDelegate::UIDelegate(const Platform& platform, const QStringList& arguments, QObject* parent)
    : QObject(parent), m_arguments(arguments), m_model(platform) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    m_wasActive = true;
                    if (m_moving && !m_ownMove) endMove();
                }
                // Only a loss of an activation counts, not the start before the first one.
                else if (m_wasActive)
                    applicationDidResignActive();
            });
    m_activeCheck.setSingleShot(true);
    m_activeCheck.setInterval(kActiveSettle);
    connect(&m_activeCheck, &QTimer::timeout, this, &UIDelegate::checkActiveWindow);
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
        {QStringLiteral("contentWanted"), false},  // asked for once the window is shown
    });
    m_engine->load(mainViewUrl());
    const QList<QObject*> roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!m_window) {
        qCritical("brisolo: the window could not be built");
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return;
    }
    if (m_showGate && !m_showGate()) {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return;
    }
    m_window->installEventFilter(this);
    connect(m_window, SIGNAL(moveRequested()), this, SLOT(beginMove()));
    keepOutOfTaskbar(*m_window);
    // A click on the empty desktop may leave the focus where it was but makes the desktop
    // (or nothing) the active window.
    m_activeWatcher = std::make_unique<ActiveWindowWatcher>([this] {
        // Ours now counts at once, however soon another one follows.
        if (m_activeWatcher->activeIsOurs()) m_wasActive = true;
        m_activeCheck.start();
    });
    if (!m_activeWatcher->available()) m_activeWatcher.reset();
    // Where even the active window stays ours, a press outside our windows is the click
    // elsewhere.
    m_pressWatcher = std::make_unique<OutsidePressWatcher>([this] {
        if (m_wasActive) applicationDidResignActive();
    });
    if (!m_pressWatcher->available()) m_pressWatcher.reset();
    placeWindow();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    // The content is built now, while the window manager maps the window: its first frame
    // is drawn only once that is done, and then with all of it.
    m_window->setProperty("contentWanted", true);
}

bool UIDelegate::windowShouldClose() const {
    return m_model.stage() != Cleaner::Stage::Running;
}

void UIDelegate::applicationDidResignActive() {
    if (m_model.stage() == Cleaner::Stage::Running) return;
    if (m_moving) {
        m_resignedWhileMoving = true;
        return;
    }
    QCoreApplication::quit();
}

void UIDelegate::raiseWindow() {
    if (!m_window) return;
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    activateOnX11(*m_window);
}

void UIDelegate::requestClose() {
    if (m_window) m_window->close();
}

void UIDelegate::checkActiveWindow() {
    if (!m_activeWatcher) return;
    if (m_activeWatcher->activeIsOurs()) {
        m_wasActive = true;
        return;
    }
    if (m_wasActive) applicationDidResignActive();
}

void UIDelegate::beginMove() {
    if (!m_window || m_moving) return;
    m_moving = true;
    m_resignedWhileMoving = false;
    m_ownMove = QGuiApplication::platformName() == QLatin1String("xcb");
    if (m_ownMove) {
        m_moveStart = m_lastPress;
        m_windowStart = m_window->position();
        return;
    }
    // A Wayland client cannot place itself: the compositor moves it.
    if (!m_window->startSystemMove()) endMove();
}

void UIDelegate::moveTo(QPointF pointer) {
    const QPointF wanted = QPointF(m_windowStart) + (pointer - m_moveStart);
    const QScreen* screen = QGuiApplication::screenAt(pointer.toPoint());
    if (!screen) screen = m_window->screen();
    const QPointF at =
        screen ? keepInside(wanted, m_window->size(), screen->availableGeometry()) : wanted;
    m_window->setPosition(qRound(at.x()), qRound(at.y()));
}

void UIDelegate::endMove() {
    if (!m_moving) return;
    m_moving = false;
    m_ownMove = false;
    if (!m_resignedWhileMoving) return;
    m_resignedWhileMoving = false;
    // Deactivated during the drag: ends now only if still nothing of ours is active.
    const bool active = m_activeWatcher
                            ? m_activeWatcher->activeIsOurs()
                            : QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!active) applicationDidResignActive();
}

bool UIDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                m_lastPress = static_cast<QMouseEvent*>(event)->globalPosition();
                break;
            case QEvent::MouseMove:
                if (m_moving && m_ownMove)
                    moveTo(static_cast<QMouseEvent*>(event)->globalPosition());
                break;
            case QEvent::MouseButtonRelease:
            case QEvent::Enter:
                // Enter: a compositor's move has given the pointer back.
                if (m_moving && (event->type() == QEvent::MouseButtonRelease || !m_ownMove))
                    endMove();
                break;
            default:
                break;
        }
    }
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
        screens.append(
            {screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()});
    std::optional<ScreenArea> mainScreen;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        mainScreen = ScreenArea{primary->geometry(), primary->availableGeometry(),
                                primary->devicePixelRatio()};
    const auto topLeft =
        brisolo::placeWindow(m_arguments, screens, mainScreen, QSizeF(m_window->size()));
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
