#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "engine/cleaner.h"
#include "platform/platform.h"

class QQmlApplicationEngine;
#include <QQuickWindow>

namespace brisolo {

// The window process's host: the one Cleaner, the window that shows it and the rules of its
// life. The process ends when the window closes or the application loses activation,
// except while a run is in progress.
class UIDelegate : public QObject {
    Q_OBJECT

public:
    UIDelegate(const Platform& platform, const QStringList& arguments, QObject* parent = nullptr);
    ~UIDelegate() override;

    // Builds, places and shows the window, and makes it the active one.
    void applicationDidFinishLaunching();

    // Whether the window may close now.
    bool windowShouldClose() const;

    // Another application became active: end the process unless a run is in progress.
    void applicationDidResignActive();

    Cleaner& model() { return m_model; }
    QQuickWindow* window() const { return m_window; }
    QQmlApplicationEngine& engine() { return *m_engine; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeWindow();

    QStringList m_arguments;
    Cleaner m_model;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    bool m_wasActive = false;
};

}  // namespace brisolo
