/*
 * Runs a window's timers, under ids the window chose, on top of QObject timers. Driver maps each
 * window id to its Qt timer id and period, and the outer class forwards to it or reads its map. A
 * tick arrives in timerEvent with a Qt id, is looked up in that map and reaches the handler as the
 * window's id.
 */
#include "platform/ui/WindowTimers.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>

namespace platform::ui {

// A QObject that owns the Qt timers and maps their Qt ids to the window's ids.
class WindowTimers::Driver : public QObject {
public:
    explicit Driver(Handler handler) : m_handler(std::move(handler)) {}
    ~Driver() override { stopAll(); }

    bool set(uint32_t id, int periodMs) {
        if (QCoreApplication::instance() == nullptr) return false;
        // Without this a restarted id would leave its old Qt timer running with no entry to stop
        // it by. If starting then fails, the id is simply not running.
        kill(id);
        // A period of 0 would make Qt fire whenever the event loop is idle, so 0 and negative
        // values become 1.
        const int period = std::max(1, periodMs);
        const int qtId = startTimer(period, Qt::PreciseTimer);
        if (qtId == 0) return false;
        m_timers[id] = Entry{qtId, period};
        return true;
    }

    bool kill(uint32_t id) {
        auto found = m_timers.find(id);
        if (found == m_timers.end()) return false;
        killTimer(found->second.qtId);
        m_timers.erase(found);
        return true;
    }

    void stopAll() {
        for (const auto& [id, entry] : m_timers) killTimer(entry.qtId);
        m_timers.clear();
    }

    struct Entry {
        int qtId = 0;
        int period = 0;
    };
    std::map<uint32_t, Entry> m_timers;

protected:
    void timerEvent(QTimerEvent* event) override {
        for (const auto& [id, entry] : m_timers) {
            if (entry.qtId == event->timerId()) {
                const uint32_t fired = id;  // the handler may change the map
                m_handler(fired);
                // Leaves the loop at once, since the handler may have erased the entry that the
                // iterator stands on.
                return;
            }
        }
    }

private:
    Handler m_handler;
};

WindowTimers::WindowTimers(Handler handler) : m_driver(std::make_unique<Driver>(std::move(handler))) {}

WindowTimers::~WindowTimers() = default;

bool WindowTimers::set(uint32_t id, int periodMs) { return m_driver->set(id, periodMs); }

bool WindowTimers::kill(uint32_t id) { return m_driver->kill(id); }

void WindowTimers::killAll() { m_driver->stopAll(); }

bool WindowTimers::isRunning(uint32_t id) const { return m_driver->m_timers.count(id) != 0; }

int WindowTimers::period(uint32_t id) const {
    auto found = m_driver->m_timers.find(id);
    return found == m_driver->m_timers.end() ? 0 : found->second.period;
}

std::vector<uint32_t> WindowTimers::running() const {
    std::vector<uint32_t> ids;
    for (const auto& [id, entry] : m_driver->m_timers) ids.push_back(id);
    return ids;
}

}  // namespace platform::ui
