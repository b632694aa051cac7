#pragma once

#include <chrono>

// Every fixed wait of a cleaning, and the estimates the plan shows for it; a wait that is
// also an estimate is named once and used by both.
namespace brisolo::timings {

using Seconds = std::chrono::duration<double>;
using std::chrono::milliseconds;

// Quitting: a close request to each application, a look every poll, and after the grace
// whatever still runs is forced.
inline constexpr milliseconds quitPoll{250};
inline constexpr milliseconds quitGrace{8000};
inline constexpr Seconds quitEstimatePerApp{0.7};
inline constexpr Seconds quitEstimateMinimum{2.0};

// Stopping: the stop request or SIGTERM, then SIGKILL for what survived the grace.
inline constexpr milliseconds stopGrace{2000};
inline constexpr Seconds stopEstimatePerService{0.4};
inline constexpr Seconds stopEstimateMinimum{1.5};

// The shell's programs come back by themselves within this time after killall.
inline constexpr milliseconds shellRestart{2500};

// The administrator script: a base, a share per GiB of file cache, a share per root service.
inline constexpr Seconds privilegedEstimateBase{4.0};
inline constexpr Seconds privilegedEstimatePerCacheGiB{3.5};
inline constexpr Seconds privilegedEstimatePerService{0.5};

// The pause that lets the counters settle before the last reading.
inline constexpr milliseconds measurePause{2000};

// How often the remaining time is recounted while a run is under way.
inline constexpr milliseconds etaTick{200};

}  // namespace brisolo::timings
