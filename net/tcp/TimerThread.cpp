/*
 * Runs a periodic tick on a thread of its own, which idles on a condition variable until a period
 * is set. The mutex guards the period, the due time and the stop request; the tick runs unlocked,
 * so SetPeriod and Stop can act during it.
 */
#include "net/tcp/TimerThread.h"

#include <system_error>

TimerThread::TimerThread() = default;

TimerThread::~TimerThread() { Stop(); }

void TimerThread::StartThread() {
    try {
        m_thread = std::thread(&TimerThread::ThreadMain, this);
    } catch (const std::system_error&) {
        // IsStarted() tells the owner, which reports it.
    }
}

bool TimerThread::SetPeriod(uint32_t periodMs) {
    if (periodMs == 0 || !IsStarted()) return false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_periodMs = periodMs;
        // Due now: the first tick, and the one after a change of period, comes at once.
        m_due = std::chrono::steady_clock::now();
    }
    m_wake.notify_all();
    return true;
}

void TimerThread::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    // A tick that calls Stop cannot join its own thread; the loop ends once that tick returns.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void TimerThread::ThreadMain() {
    OnThreadBegin();
    Run();
    OnThreadEnd();
}

void TimerThread::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stopRequested) return;
        if (m_periodMs == 0) {
            m_wake.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < m_due) {
            m_wake.wait_until(lock, m_due);
            continue;
        }
        lock.unlock();
        try {
            OnTimer();
        } catch (...) {
            // A failing tick does not end the timer.
        }
        m_tickCount.fetch_add(1);
        lock.lock();
        auto now = std::chrono::steady_clock::now();
        m_due += std::chrono::milliseconds(m_periodMs);
        // Missed ticks are not made up: with 30 s periods, a tick due at 0 that ends at 70 is
        // followed by one at 70, not by those of 30 and 60.
        if (m_due < now) m_due = now;
    }
}

CMyTimer::CMyTimer() { StartThread(); }

// Joins while this class's members still exist, since a running tick uses them.
CMyTimer::~CMyTimer() { Stop(); }

bool CMyTimer::Start(uint32_t periodMs, Callback callback) {
    // Stored before the period, so the immediate first tick finds it.
    m_callback.store(callback);
    return SetPeriod(periodMs);
}

void CMyTimer::OnTimer() {
    std::lock_guard<platform::ReentrantLock> guard(m_lock);
    if (Callback callback = m_callback.load()) callback(nullptr);
}
