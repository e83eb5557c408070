#pragma once

// What the mesh benchmarks share for timing their two sides (ours and the reference) the same way.

#include <malloc.h>
#include <time.h>

namespace mesh_bench {

// Gives the heap's free pages back to the system, so that the side run next writes to fresh memory as a
// program doing its work once would, rather than to pages the side before it has already had mapped (on
// a virtual machine a fresh page can cost more than the work done in it). Not timed.
inline void ReleaseFreeHeap() {
    malloc_trim(0);
}

// Runs the two sides in turns: which goes first alternates from one call to the next (for each
// benchmark's pair of sides), so that neither always meets the memory and caches the other has just left;
// each starts from a heap whose free pages were given back.
template <class First, class Second>
void InTurns(First&& ours, Second&& reference) {
    static bool s_oursFirst = true;
    ReleaseFreeHeap();
    if (s_oursFirst) {
        ours();
        ReleaseFreeHeap();
        reference();
    } else {
        reference();
        ReleaseFreeHeap();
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
