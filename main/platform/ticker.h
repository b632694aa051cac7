#pragma once

#include <chrono>
#include <functional>

namespace brisolo {

// Calls back at a fixed interval on the owner's thread; abstract so tests tick by hand.
class Ticker {
public:
    virtual ~Ticker() = default;

    // Starts calling `tick` every `interval` until this object goes.
    virtual void start(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
};

}  // namespace brisolo
