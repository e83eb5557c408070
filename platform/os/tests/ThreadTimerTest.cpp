/*
 * Drives timers by hand instead of by the clock: callbacks are registered with a manual service
 * and run when a test calls tick, whatever their period. The last test installs such a service for
 * the process-wide functions and checks that the earlier one returns.
 */
#include "platform/os/ThreadTimer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

TEST(ThreadTimer, ManualServiceFiresEachRunningTimerOncePerTick) {
    ManualThreadTimerService service;
    int a = 0, b = 0;
    uint32_t first = service.start(800, [&] { ++a; });
    uint32_t second = service.start(100, [&] { ++b; });
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(service.period(first), 800u);
    EXPECT_EQ(service.tick(), 2);
    EXPECT_EQ(service.tick(), 2);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);

    EXPECT_TRUE(service.stop(first));
    EXPECT_FALSE(service.stop(first));
    // Only the second timer is left, so b reaches 3 while a stays at 2.
    EXPECT_EQ(service.tick(), 1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(service.runningCount(), 1);
    EXPECT_EQ(service.period(first), 0u);
}

TEST(ThreadTimer, EmptyCallbackStartsNoTimer) {
    ManualThreadTimerService service;
    EXPECT_EQ(service.start(10, {}), 0u);
    EXPECT_EQ(service.runningCount(), 0);
}

TEST(ThreadTimer, CallbackMayStopItselfAndOthersDuringATick) {
    ManualThreadTimerService service;
    int later = 0;
    uint32_t self = 0, other = 0;
    // The lambda captures both ids by reference. They are still 0 here, but the callback first
    // runs at the tick, when both are assigned.
    self = service.start(10, [&] {
        service.stop(self);
        service.stop(other);
    });
    other = service.start(10, [&] { ++later; });
    // The first callback stops the second before its turn, so the tick counts one firing, not two.
    EXPECT_EQ(service.tick(), 1);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(service.runningCount(), 0);
}

TEST(ThreadTimer, InstalledServiceTakesTheTimersUntilRestored) {
    std::shared_ptr<ThreadTimerService> before = threadTimerService();
    ASSERT_NE(before, nullptr);
    auto manual = std::make_shared<ManualThreadTimerService>();
    int fired = 0;
    {
        ScopedThreadTimerService scope(manual);
        EXPECT_EQ(threadTimerService(), manual);
        uint32_t id = startThreadTimer(800, [&] { ++fired; });
        ASSERT_NE(id, 0u);
        manual->tick();
        EXPECT_EQ(fired, 1);
        EXPECT_TRUE(stopThreadTimer(id));
    }
    EXPECT_EQ(threadTimerService(), before);
    EXPECT_EQ(manual->runningCount(), 0);
}
