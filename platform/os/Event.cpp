/*
 * A mutex-guarded flag and a condition variable: set() raises the flag and wakes waiters, and
 * wait() sleeps until it sees the flag.
 */
#include "platform/os/Event.h"

#include <chrono>

namespace platform {

Event::Event(Reset mode, bool initiallySet) : m_mode(mode), m_set(initiallySet) {}

void Event::set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Sets are not counted: two before a wait release one automatic waiter.
        m_set = true;
    }
    if (m_mode == Reset::Automatic) {
        m_cv.notify_one();
    } else {
        m_cv.notify_all();
    }
}

void Event::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool Event::wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [this] { return m_set; };
    if (timeoutMs == kInfinite) {
        m_cv.wait(lock, ready);
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    // Still under the lock, so no second waiter can take the same set().
    if (m_mode == Reset::Automatic) m_set = false;
    return true;
}

bool Event::isSet() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

}  // namespace platform
