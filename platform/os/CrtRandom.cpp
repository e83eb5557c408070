/*
 * Steps a per-thread linear congruential state; from seed 1 the first value is 41.
 */
#include "platform/os/CrtRandom.h"

#include <cstdint>

namespace platform {

namespace {
thread_local uint32_t t_state = 1;
}

int crtRand() {
    t_state = t_state * 214013u + 2531011u;
    return static_cast<int>((t_state >> 16) & 0x7FFF);
}

void crtSrand(unsigned int seed) { t_state = seed; }

}  // namespace platform
