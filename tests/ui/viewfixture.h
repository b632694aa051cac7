#pragma once

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <memory>

#include "support/fakes.h"
#include "targets.h"
#include "ui/targetmodels.h"
#include "ui/views.h"

namespace brisolo::testing {

inline constexpr uint64_t kGiB = 1ull << 30;

// One view of the module in a window of its own, drawn by the software scene graph, with a
// Cleaner over fakes.
class ViewTest : public ::testing::Test {
protected:
    FakePlatform fake;
    std::unique_ptr<Cleaner> cleaner = std::make_unique<Cleaner>(fake.platform());
    QQmlEngine engine;
    SheetModel* sheet = installViews(engine, *cleaner);
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* view = nullptr;
    // What the engine reported (binding loops, type errors), still printed as well.
    QStringList qmlWarnings;

    ViewTest() {
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& e : list) qmlWarnings << e.toString();
        });
    }
    ~ViewTest() override {
        window.reset();
        delete view;
        finishRun();
    }

    // A run a test started ends in virtual time, so that no task is left asleep in the fakes.
    void finishRun() {
        for (int i = 0; i < 10000; ++i) {
            QThreadPool::globalInstance()->waitForDone(2000);
            QCoreApplication::processEvents();
            const auto next = fake.clock.nextWake();
            if (!next) return;
            fake.clock.advance(
                std::chrono::ceil<std::chrono::milliseconds>(*next - fake.clock.now()));
        }
    }

    // Shows `file` at `size` with `properties`; false (and a reason) when it did not load.
    ::testing::AssertionResult show(const QString& file, QVariantMap properties, QSize size) {
        QQmlComponent component(&engine, viewUrl(file));
        QObject* object = component.createWithInitialProperties(properties);
        view = qobject_cast<QQuickItem*>(object);
        if (!view) {
            delete object;
            return ::testing::AssertionFailure() << component.errorString().toStdString();
        }
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        view->setParentItem(window->contentItem());
        view->setSize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return ::testing::AssertionFailure() << "window not exposed";
        return ::testing::AssertionSuccess();
    }

    QImage grab() {
        QCoreApplication::processEvents();
        return window->grabWindow();
    }

    template <typename T = QQuickItem>
    T* find(const char* name) {
        return view ? view->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    // Clicks the middle of `item` with a real mouse event.
    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, middle.toPoint());
    }

    void key(Qt::Key k) { QTest::keyClick(window.get(), k); }
};

// True when `c` is clearly drawn in `tint` rather than in a grey.
inline bool tinted(const QColor& c, const QColor& tint) {
    const int saturation =
        std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
    return saturation > 60 && std::abs(c.hue() - tint.hue()) < 20;
}

}  // namespace brisolo::testing
