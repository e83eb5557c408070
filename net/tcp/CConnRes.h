#pragma once

#include "net/tcp/CThreadMutex.h"

#include <vector>

// The pool of free request slots, used as a stack: the last slot added is
// lent first. Its lock is also the transport's general lock; the lock order
// is the pool's lock before a slot's lock. Each transport keeps one pool.
class CConnRes {
public:
    CConnRes() = default;
    virtual ~CConnRes() = default;

    void AddRes(int slot);
    // The last free slot, taken from the pool; -1 when it is empty.
    int GetRes();
    void PutRes(int slot);
    int GetResCount();
    // True when `slot` is in the pool.
    bool HasRes(int slot);

    CThreadMutex& Lock() { return m_lock; }

private:
    CThreadMutex m_lock;
    std::vector<unsigned char> m_free;
};
