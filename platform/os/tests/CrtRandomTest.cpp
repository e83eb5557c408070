#include "platform/os/CrtRandom.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform;

TEST(CrtRandom, FollowsTheRunTimeSequencePerThread) {
    // The first values of the run-time's generator for seed 1 and seed 42.
    crtSrand(1);
    EXPECT_EQ(crtRand(), 41);
    EXPECT_EQ(crtRand(), 18467);
    EXPECT_EQ(crtRand(), 6334);
    crtSrand(42);
    EXPECT_EQ(crtRand(), 175);
    EXPECT_EQ(crtRand(), 400);

    // Another thread starts from 1 whatever this one did.
    int first = -1;
    std::thread([&] { first = crtRand(); }).join();
    EXPECT_EQ(first, 41);
}
