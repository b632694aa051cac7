#include "platform/qt/steadyclock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

namespace brisolo {
namespace {

using namespace std::chrono_literals;

QCoro::Task<> sleepThenNote(const SteadyClock& clock, std::chrono::milliseconds duration,
                            std::vector<int>& woken, QElapsedTimer& since) {
    co_await clock.sleep(duration);
    woken.push_back(static_cast<int>(duration.count()));
    EXPECT_GE(since.elapsed(), duration.count() * 9 / 10);  // a coarse timer's leeway
}

// Each sleep ends on the event loop after its own time, whatever the order they began in.
TEST(SteadyClock, SleepsResumeOnTheEventLoopWhenTheirTimeIsUp) {
    int argc = 1;
    char name[] = "steadyclock_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const SteadyClock clock;
    std::vector<int> woken;
    QElapsedTimer since;
    since.start();
    QCoro::Task<> longer = sleepThenNote(clock, 60ms, woken, since);
    QCoro::Task<> shorter = sleepThenNote(clock, 20ms, woken, since);
    QCoro::Task<> none = sleepThenNote(clock, 0ms, woken, since);
    EXPECT_TRUE(woken.empty());  // not even the zero sleep before the loop runs
    while (woken.size() < 3 && since.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(woken, (std::vector<int>{0, 20, 60}));
}

}  // namespace
}  // namespace brisolo
