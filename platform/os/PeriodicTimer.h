#pragma once

#include "platform/os/PlatformOsExport.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// A timer that runs a callback on a thread of its own: first after `dueMs`,
// then every `periodMs` (a period of 0 fires once, as a waitable timer).
// stop() wakes the thread at once and joins it; a callback in progress is
// allowed to finish. The destructor stops the timer.
class PLATFORM_OS_API PeriodicTimer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Starts the timer; a running timer is stopped first. False when the
    // callback is empty.
    bool start(uint32_t dueMs, uint32_t periodMs, std::function<void()> callback);

    // Stops and joins the timer thread. Must not be called from the callback.
    void stop();

    bool isRunning() const;

private:
    void run(uint32_t dueMs, uint32_t periodMs);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::function<void()> m_callback;
    std::thread m_thread;
    bool m_stopping = false;
};

}  // namespace platform
