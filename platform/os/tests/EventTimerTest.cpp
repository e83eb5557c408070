/*
 * Checks events, the reentrant lock and the periodic timer with real threads and real pauses.
 * Threads and callbacks report through atomic counters, which the test reads after a join, a stop
 * or a pause. Lower time limits lie a few milliseconds under the requested time to allow for
 * rounding, and upper ones are wide enough for a slow machine.
 */
#include "platform/os/Clock.h"
#include "platform/os/Event.h"
#include "platform/os/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

TEST(Event, AutoResetWakesExactlyOneWaiter) {
    Event event(Event::Reset::Automatic);
    std::atomic<int> woken{0};
    // The waits outlast the test's own pauses however slowly it runs.
    auto waiter = [&] {
        // A wait that times out is not counted, so woken holds real releases only.
        if (event.wait(30000)) ++woken;
    };
    std::thread a(waiter), b(waiter);
    std::this_thread::sleep_for(50ms);
    event.set();
    // One waiter wakes, however late it is run; a second would show within the pause after.
    for (int i = 0; i < 2000 && woken.load() == 0; ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(woken.load(), 1);
    EXPECT_FALSE(event.isSet());  // cleared by the waiter it released
    // The second set releases the waiter that is still blocked; without it the join below would
    // last until its 30 s are over.
    event.set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST(Event, ManualResetReleasesEveryWaiterUntilReset) {
    Event event(Event::Reset::Manual);
    std::atomic<int> woken{0};
    std::thread threads[3];
    for (auto& t : threads) t = std::thread([&] { if (event.wait(2000)) ++woken; });
    // Some threads may not have reached their wait yet. A manual event stays set, so they pass
    // even when they arrive late.
    event.set();
    for (auto& t : threads) t.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_TRUE(event.isSet());
    EXPECT_TRUE(event.wait(0));
    event.reset();
    EXPECT_FALSE(event.wait(0));
}

TEST(Event, WaitTimesOutAndInitialStateCounts) {
    Event unset;
    uint64_t before = tickCount64();
    EXPECT_FALSE(unset.wait(30));
    EXPECT_GE(tickCount64() - before, 25u);
    Event initiallySet(Event::Reset::Automatic, true);
    EXPECT_TRUE(initiallySet.wait(0));
    // The successful wait before has used up the initial set state, as an automatic event lets one
    // wait through.
    EXPECT_FALSE(initiallySet.wait(0));
}

TEST(ReentrantLock, OwnerMayTakeItAgainOthersWait) {
    ReentrantLock lock;
    lock.lock();
    EXPECT_TRUE(lock.try_lock());
    std::atomic<bool> otherGot{true};
    // The attempt has to come from another thread, because the owner would get the lock again. The
    // flag starts as true, so a false can only come from try_lock.
    std::thread([&] { otherGot = lock.try_lock(); }).join();
    EXPECT_FALSE(otherGot.load());
    lock.unlock();
    // The lock was taken twice, so it becomes free for others only after the second unlock.
    lock.unlock();
    std::thread([&] {
        otherGot = lock.try_lock();
        if (otherGot) lock.unlock();
    }).join();
    EXPECT_TRUE(otherGot.load());
}

TEST(PeriodicTimer, FiresRepeatedlyAndStopsWithinOnePeriod) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer.start(0, 20, [&] { ++ticks; }));
    EXPECT_TRUE(timer.isRunning());
    while (ticks.load() < 3) std::this_thread::sleep_for(5ms);

    // A long period: stop must not wait for the next tick.
    ASSERT_TRUE(timer.start(0, 1000, [&] { ++ticks; }));
    std::this_thread::sleep_for(50ms);
    uint64_t before = tickCount64();
    timer.stop();
    EXPECT_LT(tickCount64() - before, 1000u);
    EXPECT_FALSE(timer.isRunning());
    // The count is read after stop has returned; from then on no callback may run.
    int after = ticks.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks.load(), after);
    timer.stop();  // stopping twice is harmless
}

TEST(PeriodicTimer, ZeroPeriodFiresOnceAfterDueTime) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    Event fired;
    uint64_t before = tickCount64();
    ASSERT_TRUE(timer.start(40, 0, [&] {
        ++ticks;
        fired.set();
    }));
    ASSERT_TRUE(fired.wait(2000));
    EXPECT_GE(tickCount64() - before, 35u);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(ticks.load(), 1);
    // A timer without a callback is refused at the start.
    EXPECT_FALSE(timer.start(0, 10, nullptr));
}

TEST(PeriodicTimer, DestructorJoinsTheThread) {
    // The counter is declared outside the block because the callback refers to it: it must outlive
    // the timer, whose destructor may return only when its thread has ended.
    std::atomic<int> ticks{0};
    {
        PeriodicTimer timer;
        timer.start(0, 5, [&] { ++ticks; });
        std::this_thread::sleep_for(20ms);
    }
    int after = ticks.load();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks.load(), after);
}
