#include "collab/common/strings/RuntimeRandom.h"

#include <cstdint>

namespace collab_strings {

namespace {
thread_local uint32_t randomState = 1;
}

int runtimeRand() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

void runtimeSrand(unsigned int seed) { randomState = seed; }

}  // namespace collab_strings
