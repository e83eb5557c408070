/*
 * Checks timers addressed by numeric id: setting, restarting and killing them, and the ticks that
 * reach the handler while the event loop runs.
 */
#include "platform/ui/UiApplication.h"
#include "platform/ui/WindowTimers.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace platform::ui;

TEST(WindowTimers, IdsAreSetRestartedAndKilled) {
    ASSERT_TRUE(ensureApplication());
    WindowTimers timers([](uint32_t) {});
    EXPECT_TRUE(timers.set(1, 1000));
    // Zero is an ordinary id; the running list gives it before 1 although it was set later.
    EXPECT_TRUE(timers.set(0, 5));
    EXPECT_TRUE(timers.isRunning(1));
    EXPECT_EQ(timers.period(1), 1000);
    EXPECT_EQ(timers.running(), (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(timers.set(1, 100));  // restart with a new period
    EXPECT_EQ(timers.period(1), 100);
    EXPECT_TRUE(timers.kill(1));
    EXPECT_FALSE(timers.kill(1));
    EXPECT_EQ(timers.period(1), 0);
    timers.killAll();
    EXPECT_TRUE(timers.running().empty());
}

TEST(WindowTimers, TicksCallTheHandlerWithTheIdUntilKilled) {
    ASSERT_TRUE(ensureApplication());
    std::vector<uint32_t> ticks;
    // The handler needs the timers object it is being passed to, so it goes through a pointer
    // filled in before the first timer is set.
    WindowTimers* self = nullptr;
    WindowTimers timers([&](uint32_t id) {
        ticks.push_back(id);
        if (ticks.size() == 3) self->kill(id);  // a handler may kill its own timer
    });
    self = &timers;
    ASSERT_TRUE(timers.set(7, 2));
    // The time limit turns missing ticks into a failed check instead of an endless loop.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ticks.size() < 3 && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Ten periods of 2 ms pass, so a timer still running would add a fourth tick here.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, (std::vector<uint32_t>{7, 7, 7}));
    EXPECT_FALSE(timers.isRunning(7));
}
