#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

// Timers whose callbacks run on the user-interface thread's event loop, as a
// Windows thread timer (a timer without a window) runs on the message loop
// of the thread that made it. The loop belongs to the UI layer, so the timers
// go through an installable service: platform/ui installs one on the Qt
// event loop; tests install a ManualThreadTimerService and fire its ticks.
class PLATFORM_OS_API ThreadTimerService {
public:
    virtual ~ThreadTimerService() = default;
    // Starts a timer that calls `callback` every `periodMs` milliseconds;
    // answers its id (never 0), or 0 when the callback is empty.
    virtual uint32_t start(uint32_t periodMs, std::function<void()> callback) = 0;
    // Stops the timer: its callback is not called again. False for an
    // unknown id.
    virtual bool stop(uint32_t id) = 0;
};

// A service whose timers fire only when asked: tick() calls every running
// timer's callback once, on the calling thread. Without a user-interface
// loop this is also the service in force (nobody ticks it, so the timers
// wait, as a thread timer waits on a thread that pumps no messages): no
// callback ever runs on a thread that its owner does not expect.
class PLATFORM_OS_API ManualThreadTimerService : public ThreadTimerService {
public:
    uint32_t start(uint32_t periodMs, std::function<void()> callback) override;
    bool stop(uint32_t id) override;

    // Calls each running timer's callback once, in id order; a callback may
    // start or stop timers. Answers how many callbacks ran.
    int tick();
    // The number of running timers.
    int runningCount() const;
    // The period of a running timer, or 0 for an unknown id.
    uint32_t period(uint32_t id) const;

private:
    struct Timer {
        uint32_t periodMs;
        std::shared_ptr<std::function<void()>> callback;
    };
    mutable std::mutex m_mutex;
    std::map<uint32_t, Timer> m_timers;
    uint32_t m_lastId = 0;
};

// The service in force; never null.
PLATFORM_OS_API std::shared_ptr<ThreadTimerService> threadTimerService();
// Installs `service` (null restores the default) and answers the one it
// replaces. Timers started with the old service stay with it.
PLATFORM_OS_API std::shared_ptr<ThreadTimerService> setThreadTimerService(std::shared_ptr<ThreadTimerService> service);

// Starts a timer with the service in force; answers its id, 0 when none started.
PLATFORM_OS_API uint32_t startThreadTimer(uint32_t periodMs, std::function<void()> callback);
// Stops a timer of the service in force.
PLATFORM_OS_API bool stopThreadTimer(uint32_t id);

// Installs a service for the life of the object and restores the previous one.
class PLATFORM_OS_API ScopedThreadTimerService {
public:
    explicit ScopedThreadTimerService(std::shared_ptr<ThreadTimerService> service);
    ~ScopedThreadTimerService();
    ScopedThreadTimerService(const ScopedThreadTimerService&) = delete;
    ScopedThreadTimerService& operator=(const ScopedThreadTimerService&) = delete;

private:
    std::shared_ptr<ThreadTimerService> m_previous;
};

}  // namespace platform
