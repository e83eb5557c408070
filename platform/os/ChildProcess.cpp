/*
 * Starts a program with posix_spawnp and follows it until it ends. start sets up folder, output
 * and input for the child, spawns it, hands over the input text and returns the object that owns
 * the process id. poll is the one place that asks for the status without blocking; wait,
 * isRunning, exitCode and terminate all go through it. Once m_exitCode is set the child is no
 * longer waited for or signalled.
 */
#include "platform/os/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {
// start refuses longer text before it makes the pipe. A limit above the pipe's capacity would let
// start block on a child that does not read.
constexpr size_t kMaxStandardInput = 4096;

// Writes `text` to the pipe with SIGPIPE blocked for this thread, so that a
// child that ended before reading gives EPIPE instead of ending the caller;
// a SIGPIPE raised meanwhile is taken off the thread's pending set.
void writeWithoutSigpipe(int fd, const std::string& text) {
    sigset_t pipeOnly;
    sigset_t previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    size_t written = 0;
    bool broken = false;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        // An interrupted write is repeated, and a partial one goes on from the bytes already
        // written.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken = n < 0 && errno == EPIPE;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // This must come before the old mask returns, or the pending SIGPIPE would be delivered then.
    // If the caller had SIGPIPE blocked already, the signal is left pending for it. The zero
    // timeout keeps the call from waiting.
    if (broken && !sigismember(&previous, SIGPIPE)) {
        const timespec none{0, 0};
        sigtimedwait(&pipeOnly, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  std::string* error) {
    return start(program, arguments, Options{}, error);
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const Options& options, std::string* error) {
    if (program.empty()) {
        if (error) *error = "no program named";
        return nullptr;
    }
    if (options.standardInput && options.standardInput->size() > kMaxStandardInput) {
        if (error) *error = "standard input text too long";
        return nullptr;
    }
    // argv borrows the strings' own memory, which outlives the spawn call. The program name comes
    // first and a null pointer must close the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    }
    if (options.quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    int input[2] = {-1, -1};
    if (options.standardInput) {
        // Close-on-exec keeps the child from inheriting the write end, which would stop its input
        // from ever reaching the end. The copy made on standard input by dup2 does not carry the
        // flag and stays open.
        if (pipe2(input, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            if (error) *error = std::string("cannot make a pipe: ") + std::strerror(errno);
            return nullptr;
        }
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the caller's read end closed, a write after the child has gone fails with EPIPE.
    if (input[0] >= 0) close(input[0]);
    // posix_spawnp returns the error number itself, so rc is used for the message, not errno.
    if (rc != 0) {
        if (input[1] >= 0) close(input[1]);
        if (error) *error = "cannot start \"" + program + "\": " + std::strerror(rc);
        return nullptr;
    }
    if (input[1] >= 0) {
        // The text fits the pipe's buffer, so the write completes without the
        // child reading; a child that is already gone gives EPIPE, ignored.
        writeWithoutSigpipe(input[1], *options.standardInput);
        // Closing the write end is what tells the child that its input is complete.
        close(input[1]);
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

// A child that is still running is killed and reaped, unless it was detached.
ChildProcess::~ChildProcess() {
    if (!m_exitCode && !m_detached) terminate();
}

bool ChildProcess::poll() {
    if (m_exitCode) return true;
    int status = 0;
    pid_t done = waitpid(m_pid, &status, WNOHANG);
    // With WNOHANG, 0 means that the child exists but has not ended.
    if (done == 0) return false;
    if (done < 0) {
        m_exitCode = -1;  // already reaped elsewhere; nothing more to learn
        return true;
    }
    if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Death by a signal is reported as 128 plus its number, as shells do: SIGKILL, 9, gives
        // 137.
        m_exitCode = 128 + WTERMSIG(status);
    } else {
        return false;
    }
    return true;
}

// Polls at least once, so a timeout of 0 is a plain check. The pauses run 1, 2, 4, 8, 16 and then
// 32 ms, where doubling stops, so the call can return about one pause after the deadline.
bool ChildProcess::wait(uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::milliseconds(1);
    while (!poll()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
    return true;
}

bool ChildProcess::isRunning() { return !poll(); }

// Empty while the child runs; polling first picks up an exit that nobody has asked about yet.
std::optional<int> ChildProcess::exitCode() {
    poll();
    return m_exitCode;
}

void ChildProcess::terminate() {
    // A child that has been reaped must not be signalled, as the system may have given its id to
    // another process.
    if (poll()) return;
    kill(m_pid, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this blocking wait is short; it reaps the child so that no
    // zombie stays behind, and is repeated if a signal interrupts it.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_exitCode = 128 + SIGKILL;
}

}  // namespace platform
