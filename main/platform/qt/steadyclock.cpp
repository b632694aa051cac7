#include "platform/qt/steadyclock.h"

#include <QTimer>
#include <coroutine>

namespace brisolo {

namespace {

// Resumes the coroutine when the timer fires. The timer lives in the coroutine's frame: a
// sleep that is dropped takes its timer along and is never resumed. Awaiting it ourselves
// keeps a library of awaiters out of every process for this one use.
struct Timeout {
    QTimer& timer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QObject::connect(&timer, &QTimer::timeout, [waiting] { waiting.resume(); });
        timer.start();
    }
    void await_resume() const noexcept {}
};

}  // namespace

Clock::TimePoint SteadyClock::now() const {
    return std::chrono::steady_clock::now();
}

QCoro::Task<> SteadyClock::sleep(std::chrono::milliseconds duration) const {
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(duration);
    co_await Timeout{timer};
}

}  // namespace brisolo
