#include "platform/os/MessagePump.h"

#include <memory>
#include <mutex>

namespace platform {

namespace {

struct PumpSlot {
    std::mutex mutex;
    std::shared_ptr<std::function<void()>> pump;
};

PumpSlot& pumpSlot() {
    static PumpSlot slot;
    return slot;
}

}  // namespace

void pumpMessages() {
    std::shared_ptr<std::function<void()>> pump;
    {
        PumpSlot& slot = pumpSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        pump = slot.pump;
    }
    // Called outside the lock: the pump may run code that pumps again.
    if (pump && *pump) (*pump)();
}

std::function<void()> setMessagePump(std::function<void()> pump) {
    PumpSlot& slot = pumpSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    std::shared_ptr<std::function<void()>> previous = std::move(slot.pump);
    if (pump) slot.pump = std::make_shared<std::function<void()>>(std::move(pump));
    return previous ? *previous : std::function<void()>();
}

}  // namespace platform
