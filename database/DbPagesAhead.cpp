#include "database/DbPagesAhead.h"

#include "database/filer/HvbInflateAhead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// Below this much in all the thread costs more than the faults it takes.
constexpr size_t kWorthBytes = 512u << 10;
// The stretch of one range made resident before the next range's turn.
constexpr size_t kStretchBytes = 256u << 10;

struct Range {
    uintptr_t begin = 0;
    uintptr_t end = 0;
};

size_t pageSize() {
    static const size_t size = [] {
        const long answer = sysconf(_SC_PAGESIZE);
        return answer > 0 ? static_cast<size_t>(answer) : size_t{4096};
    }();
    return size;
}

// Only whole pages inside the range: a page shared with memory before or
// after it is left to whoever writes it.
void populate(std::vector<Range> ranges) {
    bool left = true;
    while (left) {
        left = false;
        for (Range& range : ranges) {
            if (range.begin >= range.end) continue;
            const size_t bytes = std::min<size_t>(kStretchBytes, range.end - range.begin);
            if (madvise(reinterpret_cast<void*>(range.begin), bytes, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
                // The kernel knows no such request: the writer faults the pages in.
                return;
            }
            range.begin += bytes;
            left = left || range.begin < range.end;
        }
    }
}

}  // namespace

struct DbPagesAhead::State {
    std::vector<Range> ranges;
    size_t bytes = 0;
    bool started = false;
    std::thread thread;
};

DbPagesAhead::DbPagesAhead() : mState(new State()) {}

DbPagesAhead::~DbPagesAhead() { finish(); }

void DbPagesAhead::add(const void* begin, size_t bytes) {
    if (!begin || bytes == 0 || mState->started) return;
    const size_t page = pageSize();
    const auto address = reinterpret_cast<uintptr_t>(begin);
    if (address > UINTPTR_MAX - bytes) return;
    const uintptr_t first = (address + page - 1) / page * page;
    const uintptr_t last = (address + bytes) / page * page;
    if (first >= last || first < address) return;
    mState->ranges.push_back(Range{first, last});
    mState->bytes += last - first;
}

void DbPagesAhead::start() {
    State& state = *mState;
    if (state.started) return;
    state.started = true;
    if (state.bytes < kWorthBytes || !HvbInflateAhead::worthwhile()) return;
    try {
        state.thread = std::thread(populate, state.ranges);
    } catch (const std::system_error&) {
        // No thread to be had: the writer takes the faults itself.
    }
}

void DbPagesAhead::finish() {
    if (mState && mState->thread.joinable()) mState->thread.join();
}
