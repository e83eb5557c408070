#pragma once

// The C run-time's pseudo-random generator as the system's texts expect it:
// values 0..32767 from the linear congruential sequence x = x * 214013 +
// 2531011 (value = bits 16..30 of x), started at 1, kept per thread.

namespace collab_strings {

// The next value of this thread's sequence, 0..32767.
int runtimeRand();

// Restarts this thread's sequence from `seed`.
void runtimeSrand(unsigned int seed);

}  // namespace collab_strings
