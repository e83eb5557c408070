#pragma once

#include <atomic>
#include <thread>

// A lock held for a few instructions at a time. Taking it when it is free is
// one atomic exchange, inline at the caller; a waiter spins on a plain read of
// the flag (so that it does not take the flag's cache line from the holder)
// and yields its processor once it has spun a while, in case the holder lost
// its own, rather than sleeping in the kernel. Not re-entrant.
class DbSpinLock {
public:
    void lock() noexcept {
        if (!mHeld.exchange(true, std::memory_order_acquire)) return;
        waitAndLock();
    }
    void unlock() noexcept { mHeld.store(false, std::memory_order_release); }

private:
    void waitAndLock() noexcept {
        for (int spins = 0;; ++spins) {
            if (!mHeld.load(std::memory_order_relaxed) && !mHeld.exchange(true, std::memory_order_acquire)) return;
            if (spins < 1000) {
                __builtin_ia32_pause();
            } else {
                std::this_thread::yield();
            }
        }
    }

    std::atomic<bool> mHeld{false};
};
