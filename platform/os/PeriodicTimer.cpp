/*
 * Runs a callback on a dedicated thread that sleeps on a condition variable until the next due
 * time or a stop request, with one mutex guarding the callback, the thread handle and the stop
 * flag, which run() gives up while it waits and while the callback runs.
 */
#include "platform/os/PeriodicTimer.h"

#include <chrono>

namespace platform {

PeriodicTimer::~PeriodicTimer() { stop(); }

bool PeriodicTimer::start(uint32_t dueMs, uint32_t periodMs, std::function<void()> callback) {
    if (!callback) return false;
    // stop() locks the non-recursive m_mutex itself, so it must finish before the lock below.
    stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = std::move(callback);
    m_stopping = false;
    m_thread = std::thread(&PeriodicTimer::run, this, dueMs, periodMs);
    return true;
}

void PeriodicTimer::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable()) return;
        m_stopping = true;
    }
    m_cv.notify_all();
    // Joined without the lock, because run() has to reacquire m_mutex before it can return.
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread = std::thread();
    m_callback = nullptr;
}

bool PeriodicTimer::isRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable() && !m_stopping;
}

void PeriodicTimer::run(uint32_t dueMs, uint32_t periodMs) {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now() + std::chrono::milliseconds(dueMs);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_cv.wait_until(lock, next, [this] { return m_stopping; })) return;
        std::function<void()> callback = m_callback;
        lock.unlock();
        callback();
        lock.lock();
        if (periodMs == 0 || m_stopping) return;
        // Counted from the previous due time, so callback time adds no drift: due 100 and period
        // 50 fire at 100, 150, 200.
        next += std::chrono::milliseconds(periodMs);
        // A callback that overran its period does not make the timer race to
        // catch up; it fires once and resumes the rhythm from now.
        if (next < Clock::now()) next = Clock::now();
    }
}

}  // namespace platform
