/*
 * Keeps a table of timers that fire only when ticked, and one process-wide slot that decides which
 * timer service the free functions reach. Starting or stopping through those functions looks the
 * slot up on each call, so a timer belongs to whichever service was in force when it started.
 * Separate mutexes guard the table and the slot, and neither is held while a callback runs.
 */
#include "platform/os/ThreadTimer.h"

#include <utility>
#include <vector>

namespace platform {

uint32_t ManualThreadTimerService::start(uint32_t periodMs, std::function<void()> callback) {
    if (!callback) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero means no timer, so a counter that wraps from 0xFFFFFFFF to 0 moves on to 1.
    if (++m_lastId == 0) ++m_lastId;
    m_timers[m_lastId] = Timer{periodMs, std::make_shared<std::function<void()>>(std::move(callback))};
    return m_lastId;
}

bool ManualThreadTimerService::stop(uint32_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timers.erase(id) != 0;
}

int ManualThreadTimerService::tick() {
    // Walking a copy of the ids lets callbacks change the map; a timer started during this tick
    // waits for the next.
    std::vector<uint32_t> ids;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_timers) ids.push_back(entry.first);
    }
    int ran = 0;
    for (uint32_t id : ids) {
        std::shared_ptr<std::function<void()>> callback;
        {
            // A callback stopped by an earlier one in this tick does not run.
            std::lock_guard<std::mutex> lock(m_mutex);
            auto found = m_timers.find(id);
            if (found == m_timers.end()) continue;
            // Sharing ownership keeps the function alive if the callback stops its own timer,
            // which erases the map entry.
            callback = found->second.callback;
        }
        (*callback)();
        ++ran;
    }
    return ran;
}

int ManualThreadTimerService::runningCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_timers.size());
}

uint32_t ManualThreadTimerService::period(uint32_t id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_timers.find(id);
    return found == m_timers.end() ? 0 : found->second.periodMs;
}

namespace {

struct ServiceSlot {
    std::mutex mutex;
    std::shared_ptr<ThreadTimerService> fallback = std::make_shared<ManualThreadTimerService>();
    std::shared_ptr<ThreadTimerService> current;
};

ServiceSlot& serviceSlot() {
    static ServiceSlot slot;
    return slot;
}

}  // namespace

std::shared_ptr<ThreadTimerService> threadTimerService() {
    ServiceSlot& slot = serviceSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.current ? slot.current : slot.fallback;
}

std::shared_ptr<ThreadTimerService> setThreadTimerService(std::shared_ptr<ThreadTimerService> service) {
    ServiceSlot& slot = serviceSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // With nothing installed this is the fallback, so a caller can always hand the result back
    // later.
    std::shared_ptr<ThreadTimerService> previous = slot.current ? slot.current : slot.fallback;
    slot.current = std::move(service);
    return previous;
}

uint32_t startThreadTimer(uint32_t periodMs, std::function<void()> callback) {
    return threadTimerService()->start(periodMs, std::move(callback));
}

bool stopThreadTimer(uint32_t id) { return threadTimerService()->stop(id); }

ScopedThreadTimerService::ScopedThreadTimerService(std::shared_ptr<ThreadTimerService> service)
    : m_previous(setThreadTimerService(std::move(service))) {}

// Nested scopes must end in reverse order, or an outer service is put back too early.
ScopedThreadTimerService::~ScopedThreadTimerService() { setThreadTimerService(m_previous); }

}  // namespace platform
