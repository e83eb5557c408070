#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <thread>

// The threads of this process, as the kernel lists them.
inline std::size_t threadCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// The process's thread count once it is no more than `limit`, or what it still
// is after twenty seconds. A joined thread can stay listed for a moment: the
// kernel wakes the joiner before it has taken the ended thread off the list (so
// a count taken just after an earlier join can also be one too high). A thread
// left running never leaves it.
inline std::size_t threadCountDownTo(std::size_t limit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t count = threadCount();
    while (count > limit && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = threadCount();
    }
    return count;
}
