#pragma once

// What the mesh benchmarks share for timing their two sides (ours and the reference) the same way.

#include <time.h>

namespace mesh_bench {

// Runs the two sides in turns: which goes first alternates from one call to the next (for each
// benchmark's pair of sides), so that neither always meets the memory and caches the other has just left.
template <class First, class Second>
void InTurns(First&& ours, Second&& reference) {
    static bool s_oursFirst = true;
    if (s_oursFirst) {
        ours();
        reference();
    } else {
        reference();
        ours();
    }
    s_oursFirst = !s_oursFirst;
}

// The CPU time of the calling thread: on a busy machine it leaves out the time the thread waited for a
// processor, which the wall time counts.
inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace mesh_bench
