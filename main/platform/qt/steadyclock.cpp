#include "platform/qt/steadyclock.h"

#include <QCoro/QCoroTimer>

namespace brisolo {

Clock::TimePoint SteadyClock::now() const {
    return std::chrono::steady_clock::now();
}

QCoro::Task<> SteadyClock::sleep(std::chrono::milliseconds duration) const {
    return QCoro::sleepFor(duration);
}

}  // namespace brisolo
