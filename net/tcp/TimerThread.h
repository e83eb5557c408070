#pragma once

#include "platform/os/Event.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// A thread that calls OnTimer() at a fixed period. The thread starts with the
// object but ticks only once a period is set; the first tick then comes at
// once. Ticks do not overlap: a tick that outlasts the period is followed at
// once by the next, and periods that passed meanwhile are not made up.
// Stop() (and the destructor) ends the thread cooperatively and joins it: a
// tick in progress is allowed to finish, so its owner makes long waits end
// first (the transports set their cancel event).
class TimerThread {
public:
    TimerThread();
    virtual ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    // Stores the period and makes the first tick due at once; false when the
    // period is 0 or the thread is not running.
    bool SetPeriod(uint32_t periodMs);

    // True when the thread was started.
    bool IsStarted() const { return m_thread.joinable(); }

    // Number of completed ticks.
    uint32_t GetTickCount() const { return m_tickCount.load(); }

    // Ends and joins the thread; later calls do nothing. Must not be called
    // from a tick.
    void Stop();

protected:
    virtual void OnThreadBegin() {}
    virtual void OnTimer() = 0;
    virtual void OnThreadEnd() {}
    // Waits for the period or the stop request; returns on the stop request.
    virtual void Run();

    // Held while a tick's work runs.
    platform::ReentrantLock m_lock;

    // Starts the thread; called by the constructor of the most derived class
    // so that no tick reaches a half-built object.
    void StartThread();

private:
    void ThreadMain();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    uint32_t m_periodMs = 0;
    std::chrono::steady_clock::time_point m_due;
    std::thread m_thread;
    std::atomic<uint32_t> m_tickCount{0};
};

// A timer thread that calls a function with a null argument at each tick,
// holding the timer's lock.
class CMyTimer : public TimerThread {
public:
    using Callback = int (*)(void*);

    CMyTimer();
    ~CMyTimer() override;

    // Stores the callback and sets the period; the result of SetPeriod.
    bool Start(uint32_t periodMs, Callback callback);

protected:
    void OnTimer() override;

private:
    std::atomic<Callback> m_callback{nullptr};
};
