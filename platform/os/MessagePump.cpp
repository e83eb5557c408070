/*
 * Holds two process-wide hooks, a pump and a poster, behind one mutex. Callers copy the shared
 * pointer under the lock and invoke the function after releasing it, so a hook may itself pump,
 * post or install another without deadlock. With no hook set, pumping does nothing and posting
 * answers false.
 */
#include "platform/os/MessagePump.h"

#include <memory>
#include <mutex>

namespace platform {

namespace {

using Poster = std::function<bool(std::function<void()>)>;

struct PumpSlot {
    std::mutex mutex;
    std::shared_ptr<std::function<void()>> pump;
    std::shared_ptr<Poster> poster;
};

PumpSlot& pumpSlot() {
    static PumpSlot slot;
    return slot;
}

}  // namespace

void pumpMessages() {
    // The copied pointer keeps the function alive for this call even when another thread replaces
    // the pump meanwhile.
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
    // Moving out leaves the slot null, so an empty `pump` uninstalls the hook without further
    // code.
    std::shared_ptr<std::function<void()>> previous = std::move(slot.pump);
    if (pump) slot.pump = std::make_shared<std::function<void()>>(std::move(pump));
    return previous ? *previous : std::function<void()>();
}

bool postMessage(std::function<void()> work) {
    if (!work) return false;
    std::shared_ptr<Poster> poster;
    {
        PumpSlot& slot = pumpSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        poster = slot.poster;
    }
    return poster && *poster && (*poster)(std::move(work));
}

bool hasMessagePoster() {
    PumpSlot& slot = pumpSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.poster && *slot.poster;
}

Poster setMessagePoster(Poster poster) {
    PumpSlot& slot = pumpSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    std::shared_ptr<Poster> previous = std::move(slot.poster);
    if (poster) slot.poster = std::make_shared<Poster>(std::move(poster));
    return previous ? *previous : Poster();
}

}  // namespace platform
