#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform::ui {

// The timers of one window, by the ids the window gives them, as the
// system's windows set and kill their timers: setting an id that runs
// restarts it with the new period. Each tick calls the handler with the id,
// on the thread that made the object, from its event loop. The handler may
// kill timers, set timers or ask for its window to be deleted later. Tests
// read which timers run and call the window's tick handler themselves.
class PLATFORM_UI_API WindowTimers {
public:
    using Handler = std::function<void(uint32_t id)>;

    explicit WindowTimers(Handler handler);
    // Stops every timer.
    ~WindowTimers();
    WindowTimers(const WindowTimers&) = delete;
    WindowTimers& operator=(const WindowTimers&) = delete;

    // Starts timer `id` with a period in milliseconds (at least 1), or
    // restarts it; false without a Qt application.
    bool set(uint32_t id, int periodMs);
    // Stops timer `id`; false when it was not running.
    bool kill(uint32_t id);
    // Stops every timer.
    void killAll();
    bool isRunning(uint32_t id) const;
    // The period of timer `id`, or 0 when it does not run.
    int period(uint32_t id) const;
    // The ids of the running timers, in increasing order.
    std::vector<uint32_t> running() const;

private:
    class Driver;
    std::unique_ptr<Driver> m_driver;
};

}  // namespace platform::ui
