#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace brisolo::linux_backend {

// Calls back once after a delay on the owner's thread; a function so that tests can hold
// the callbacks and run them when they choose, without waiting.
using Deferral = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

// Real time: a single-shot timer that is dropped with `context`.
inline Deferral timerDeferral(QObject* context) {
    return [context](std::chrono::milliseconds delay, std::function<void()> callback) {
        QTimer::singleShot(delay, context, std::move(callback));
    };
}

}  // namespace brisolo::linux_backend
