#pragma once

#include "platform/ui/PlatformUiExport.h"

#include "platform/os/ThreadTimer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

class QTimer;

namespace platform::ui {

// Thread timers on the Qt application's event loop: each timer is a QTimer
// living on the application's thread, so its callback runs there, between
// the loop's other events. Timers started or stopped from another thread are
// made or removed on the application's thread, the caller waiting for it.
// Without an application no timer starts (start answers 0).
class PLATFORM_UI_API QtThreadTimerService : public ThreadTimerService {
public:
    QtThreadTimerService() = default;
    // Stops every timer still running.
    ~QtThreadTimerService() override;
    QtThreadTimerService(const QtThreadTimerService&) = delete;
    QtThreadTimerService& operator=(const QtThreadTimerService&) = delete;

    uint32_t start(uint32_t periodMs, std::function<void()> callback) override;
    bool stop(uint32_t id) override;

private:
    std::mutex m_mutex;
    std::map<uint32_t, QTimer*> m_timers;
    uint32_t m_lastId = 0;
};

}  // namespace platform::ui
