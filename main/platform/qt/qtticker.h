#pragma once

#include <QTimer>

#include "platform/ticker.h"

namespace brisolo {

// Real time: a repeating QTimer on the calling thread's event loop.
class QtTicker final : public Ticker {
public:
    void start(std::chrono::milliseconds interval, std::function<void()> tick) override {
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

}  // namespace brisolo
