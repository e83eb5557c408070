/*
 * Hands the draw and the seed straight to the platform's generator and keeps no state of its own.
 */
#include "collab/common/strings/RuntimeRandom.h"

#include "platform/os/CrtRandom.h"

namespace collab_strings {

int runtimeRand() { return platform::crtRand(); }

void runtimeSrand(unsigned int seed) { platform::crtSrand(seed); }

}  // namespace collab_strings
