/*
 * Starts real programs, mostly /bin/sh with a small script, and checks what the caller sees of
 * them. Each test goes through the same steps: start answers a child object, or null with an error
 * text, wait takes a limit in milliseconds and tells whether the child ended in time, and exitCode
 * then holds the result. The scripts turn the property under test into an exit code or a file, so
 * the parent needs no pipe to read the answer.
 */
#include "platform/os/ChildProcess.h"
#include "platform/os/Folders.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

using platform::ChildProcess;

// A child ended by a signal reports 128 plus the signal number, as a shell does. In the last case
// $$ is the shell's own pid, so it ends itself with SIGTERM (15) and the code is 143.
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
    // After -c and its script, sh takes the next argument as $0. The extra "sh" fills that place,
    // so the two copies of the text arrive as $1 and $2.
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
    // The child sleeps for 30 s, so a 50 ms wait must give up, leave it running and report no exit
    // code yet.
    EXPECT_FALSE(child->wait(50));
    EXPECT_TRUE(child->isRunning());
    EXPECT_FALSE(child->exitCode().has_value());
    child->terminate();
    // No wait comes between, so terminate has to collect the child before it returns. The code is
    // 128 + 9 = 137, the form for SIGKILL.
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
    // The probe must be able to start and end with 0, otherwise the non-zero code of the next run
    // would prove nothing about the finding.
    EXPECT_EQ(clean->exitCode(), 0);
    auto overflow = ChildProcess::start(probe, {"5"}, quiet);
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(overflow->wait(20000));
    EXPECT_NE(overflow->exitCode(), 0);
}
#endif

TEST(ChildProcess, StandardInputTextReachesTheChildAndEnds) {
    TestFolder folder;
    ChildProcess::Options options;
    options.standardInput = "line one\nsecret\n";
    const std::string out = (folder / "got").string();
    auto child = ChildProcess::start("/bin/sh", {"-c", "cat > \"$1\"", "sh", out}, options);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->wait(5000));  // cat ends: the input was closed
    EXPECT_EQ(readTestFile(folder / "got"), "line one\nsecret\n");

    // A child that never reads its input (it ends first) costs the caller nothing.
    auto quitter = ChildProcess::start("/bin/true", {}, options);
    ASSERT_NE(quitter, nullptr);
    EXPECT_TRUE(quitter->wait(5000));

    // With one byte more than 4096 the start is refused with an error; the text is not cut short.
    options.standardInput = std::string(4097, 'x');
    std::string error;
    EXPECT_EQ(ChildProcess::start("/bin/cat", {}, options, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(ChildProcess, DetachedChildRunsOn) {
    pid_t pid = 0;
    {
        auto child = ChildProcess::start("sleep", {"30"});
        ASSERT_NE(child, nullptr);
        pid = child->pid();
        child->detach();
    }
    // Signal 0 delivers nothing and only asks whether the pid still exists after the ChildProcess
    // object is gone.
    EXPECT_EQ(kill(pid, 0), 0);
    kill(pid, SIGKILL);
    int status = 0;
    // The detached process is still a child of this one, so the test collects it here; otherwise
    // it would stay as a zombie until the test program ends.
    waitpid(pid, &status, 0);
}
