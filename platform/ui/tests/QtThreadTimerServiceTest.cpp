/*
 * Checks that timers of the Qt service call back on the application thread, whichever thread
 * starts or stops them, and stay silent once stopped. Callbacks run only while the application's
 * events are processed, so the tests pump until a counter or flag changes. The last test checks
 * that init installs this service and fini puts the former one back.
 */
#include "platform/ui/QtThreadTimerService.h"
#include "platform/ui/UiApplication.h"

#include "platform/os/ThreadTimer.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace platform;
using namespace platform::ui;

namespace {

// Pumps the application's events until `done` holds or a generous time passes.
bool pumpUntil(const std::function<bool()>& done) {
    // The limit only bounds a failing test; a passing one returns as soon as `done` holds.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        processPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class QtThreadTimerServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ensureApplication()); }
};

}  // namespace

TEST_F(QtThreadTimerServiceTest, CallbacksRunOnTheApplicationThreadUntilStopped) {
    QtThreadTimerService service;
    int fired = 0;
    bool onApplicationThread = true;
    uint32_t id = service.start(5, [&] {
        ++fired;
        // Once false it stays false, so one callback on a wrong thread is enough to fail.
        onApplicationThread = onApplicationThread && QThread::currentThread() == qApp->thread();
    });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(pumpUntil([&] { return fired >= 2; }));
    EXPECT_TRUE(onApplicationThread);

    EXPECT_TRUE(service.stop(id));
    // The id is gone after the first stop, and a second one reports that.
    EXPECT_FALSE(service.stop(id));
    int atStop = fired;
    // Six periods of 5 ms pass before events are processed, so a timer still running would be due
    // and would raise the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    processPendingEvents();
    EXPECT_EQ(fired, atStop);
}

TEST_F(QtThreadTimerServiceTest, TimerStartedAndStoppedFromAnotherThreadFiresOnTheApplicationThread) {
    QtThreadTimerService service;
    std::atomic<int> fired{0};
    std::atomic<bool> onApplicationThread{true};
    std::atomic<uint32_t> id{0};
    std::atomic<bool> started{false};
    // The other thread waits for the application thread, which keeps pumping.
    std::thread starter([&] {
        id = service.start(5, [&] {
            ++fired;
            if (QThread::currentThread() != qApp->thread()) onApplicationThread = false;
        });
        // A separate flag, because an id of 0 means failure and could not be told from a start
        // still under way.
        started = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return started.load(); }));
    starter.join();
    ASSERT_NE(id.load(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return fired.load() >= 1; }));
    EXPECT_TRUE(onApplicationThread);

    std::atomic<bool> stopped{false};
    // Stopping also needs this thread to pump. The result itself is waited for, so a stop that
    // returned false would run into the time limit.
    std::thread stopper([&] { stopped = service.stop(id); });
    ASSERT_TRUE(pumpUntil([&] { return stopped.load(); }));
    stopper.join();
}

TEST_F(QtThreadTimerServiceTest, CallbackMayStopItsOwnTimer) {
    QtThreadTimerService service;
    int fired = 0;
    uint32_t id = 0;
    // The callback reads `id` by reference. It is assigned in time, because no callback can run
    // until this thread pumps below.
    id = service.start(5, [&] {
        ++fired;
        service.stop(id);
    });
    ASSERT_TRUE(pumpUntil([&] { return fired >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    processPendingEvents();
    // Carries out deletions that Qt has put off, so that trouble from them would show within this
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fired, 1);
}

TEST_F(QtThreadTimerServiceTest, InitInstallsTheQtServiceAndFiniRestores) {
    std::shared_ptr<ThreadTimerService> before = threadTimerService();
    init();
    // The cast gives null for any other kind of service, which makes this a check of the type
    // installed.
    EXPECT_NE(dynamic_cast<QtThreadTimerService*>(threadTimerService().get()), nullptr);
    fini();
    EXPECT_EQ(threadTimerService(), before);
}
