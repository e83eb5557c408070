#pragma once

#include "platform/os/PlatformOsExport.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// A signal that threads wait on, as a Windows event object. An auto-reset
// event releases exactly one waiter per set() and clears itself; a
// manual-reset event stays set, releasing every waiter, until reset().
class PLATFORM_OS_API Event {
public:
    enum class Reset { Automatic, Manual };

    // A timeout that never expires.
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    explicit Event(Reset mode = Reset::Automatic, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();

    // Waits until the event is set or `timeoutMs` passes; true when it was
    // set (an auto-reset event is then cleared for this waiter alone).
    bool wait(uint32_t timeoutMs = kInfinite);

    // True when set, without waiting or clearing.
    bool isSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    const Reset m_mode;
    bool m_set;
};

// The re-entrant lock of the system (a critical section): the thread that
// holds it may take it again.
using ReentrantLock = std::recursive_mutex;

}  // namespace platform
