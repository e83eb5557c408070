#include "platform/os/ChildProcess.h"
#include "platform/os/Folders.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

using platform::ChildProcess;

TEST(ChildProcess, ReportsExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"-c", "exit 0"}, 0},
        {{"-c", "exit 3"}, 3},
        {{"-c", "kill -TERM $$"}, 128 + 15},
    };
    for (const Case& c : cases) {
        std::string error;
        auto child = ChildProcess::start("/bin/sh", c.args, &error);
        ASSERT_NE(child, nullptr) << error;
        ASSERT_TRUE(child->wait(5000));
        EXPECT_EQ(child->exitCode(), c.code) << c.args[1];
        EXPECT_FALSE(child->isRunning());
    }
}

TEST(ChildProcess, ArgumentsReachTheProgramUnchanged) {
    // Shell syntax in an argument is only text: the child compares it.
    const std::string tricky = "a; touch /tmp/x $(id) 'q' \"dq\" *";
    auto child = ChildProcess::start("/bin/sh", {"-c", "test \"$1\" = \"$2\"", "sh", tricky, tricky});
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->wait(5000));
    EXPECT_EQ(child->exitCode(), 0);
}

TEST(ChildProcess, RunsInTheGivenFolder) {
    TestFolder folder;
    ChildProcess::Options options;
    options.workingFolder = folder.path();
    auto child = ChildProcess::start("/bin/sh", {"-c", "touch made-here"}, options);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->wait(5000));
    EXPECT_TRUE(std::filesystem::exists(folder / "made-here"));
}

TEST(ChildProcess, WaitTimesOutAndTerminateEndsTheChild) {
    auto child = ChildProcess::start("sleep", {"30"});
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->wait(50));
    EXPECT_TRUE(child->isRunning());
    EXPECT_FALSE(child->exitCode().has_value());
    child->terminate();
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->exitCode(), 128 + 9);
}

TEST(ChildProcess, MissingProgramIsAClearError) {
    std::string error;
    EXPECT_EQ(ChildProcess::start("/no/such/program", {}, &error), nullptr);
    EXPECT_NE(error.find("/no/such/program"), std::string::npos) << error;
    EXPECT_EQ(ChildProcess::start("", {}, &error), nullptr);
}

#ifdef STRATA_SANITIZE_BUILD
TEST(ChildProcess, SanitizerFindingFailsTheRun) {
    auto probe = (platform::programFolder() / "PlatformOsSanitizerProbe").string();
    ChildProcess::Options quiet;
    quiet.quiet = true;
    auto clean = ChildProcess::start(probe, {"4"}, quiet);
    ASSERT_NE(clean, nullptr);
    ASSERT_TRUE(clean->wait(20000));
    EXPECT_EQ(clean->exitCode(), 0);
    auto overflow = ChildProcess::start(probe, {"5"}, quiet);
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(overflow->wait(20000));
    EXPECT_NE(overflow->exitCode(), 0);
}
#endif
