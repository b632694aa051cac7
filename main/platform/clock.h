#pragma once

#include <QCoro/QCoroTask>
#include <chrono>

namespace brisolo {

// Time as the engine sees it; abstract so tests run whole cleanings in virtual time.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;

    // Suspends the awaiting coroutine for `duration` without blocking the thread.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) const = 0;
};

}  // namespace brisolo
