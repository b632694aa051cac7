#pragma once

#include "platform/clock.h"

namespace brisolo {

// Real time: the monotonic clock, and sleeps on the calling thread's event loop.
class SteadyClock : public Clock {
public:
    TimePoint now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) const override;
};

}  // namespace brisolo
