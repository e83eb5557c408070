#include "platform/ui/QtThreadTimerService.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <utility>
#include <vector>

namespace platform::ui {

namespace {

// The id of the timer whose callback runs on this thread, 0 when none: a
// timer stopped from its own callback is deleted once the callback returned.
thread_local uint32_t tFiringTimer = 0;

// Runs `work` on the application's thread (at once when that is the calling
// thread or when no application exists), waiting for it.
void onApplicationThread(const std::function<void()>& work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, work, Qt::BlockingQueuedConnection);
}

void removeTimer(QTimer* timer, bool firing) {
    timer->stop();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    if (firing)
        timer->deleteLater();
    else
        delete timer;
}

}  // namespace

QtThreadTimerService::~QtThreadTimerService() {
    std::map<uint32_t, QTimer*> timers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        timers.swap(m_timers);
    }
    onApplicationThread([&timers] {
        for (auto& entry : timers) removeTimer(entry.second, entry.first == tFiringTimer);
    });
}

uint32_t QtThreadTimerService::start(uint32_t periodMs, std::function<void()> callback) {
    if (!callback || QCoreApplication::instance() == nullptr) return 0;
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (++m_lastId == 0) ++m_lastId;
        id = m_lastId;
    }
    QTimer* timer = nullptr;
    onApplicationThread([&timer, id, periodMs, callback = std::move(callback)] {
        timer = new QTimer();
        timer->setInterval(static_cast<int>(periodMs));
        QObject::connect(timer, &QTimer::timeout, [id, callback] {
            uint32_t outer = tFiringTimer;
            tFiringTimer = id;
            callback();
            tFiringTimer = outer;
        });
        timer->start();
    });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers[id] = timer;
    return id;
}

bool QtThreadTimerService::stop(uint32_t id) {
    QTimer* timer = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_timers.find(id);
        if (found == m_timers.end()) return false;
        timer = found->second;
        m_timers.erase(found);
    }
    onApplicationThread([timer, id] { removeTimer(timer, id == tFiringTimer); });
    return true;
}

}  // namespace platform::ui
