#pragma once

#include "platform/os/Event.h"

// A re-entrant lock over one critical section: the thread that holds it may
// take it again. The transports guard their connection slots, their pools and
// their timer work with it.
class CThreadMutex {
public:
    CThreadMutex() = default;
    virtual ~CThreadMutex() = default;
    CThreadMutex(const CThreadMutex&) = delete;
    CThreadMutex& operator=(const CThreadMutex&) = delete;

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

private:
    platform::ReentrantLock m_lock;
};

// Holds a CThreadMutex for the life of the guard; a null mutex is not locked.
class CThreadGuard {
public:
    explicit CThreadGuard(CThreadMutex* mutex) : m_pMutex(mutex) {
        if (m_pMutex) m_pMutex->Lock();
    }
    virtual ~CThreadGuard() {
        if (m_pMutex) m_pMutex->Unlock();
    }
    CThreadGuard(const CThreadGuard&) = delete;
    CThreadGuard& operator=(const CThreadGuard&) = delete;

private:
    CThreadMutex* m_pMutex;
};
