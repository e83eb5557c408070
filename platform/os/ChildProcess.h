#pragma once

#include "platform/os/PlatformOsExport.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A program started as a child process with an argument array; no shell ever
// sees the arguments, so no argument can change what runs.
class PLATFORM_OS_API ChildProcess {
public:
    struct Options {
        std::filesystem::path workingFolder;  // empty: the caller's
        bool quiet = false;                   // standard output and error to /dev/null
        // Text the child reads on its standard input, which then ends; at
        // most 4096 bytes (one pipe write that never blocks). Without it the
        // child shares the caller's standard input.
        std::optional<std::string> standardInput;
    };

    // Starts `program` (a path, or a name looked up in PATH) with `arguments`
    // (argv[1..]). Answers null with `error` set when it cannot start.
    static std::unique_ptr<ChildProcess> start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               const Options& options, std::string* error = nullptr);
    static std::unique_ptr<ChildProcess> start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               std::string* error = nullptr);

    // Kills a child still running and reaps it, so no zombie stays.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits until the child ends or `timeoutMs` passes; true when it ended.
    bool wait(uint32_t timeoutMs);

    // True while the child runs.
    bool isRunning();

    // The exit code once the child ended (128 + signal number when a signal
    // ended it); nullopt while it runs.
    std::optional<int> exitCode();

    // Ends the child at once (SIGKILL) and reaps it.
    void terminate();

    pid_t pid() const { return m_pid; }

    // Lets the child run on after this object is gone (it is then neither
    // killed nor waited for).
    void detach() { m_detached = true; }

private:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    bool poll();

    pid_t m_pid;
    std::optional<int> m_exitCode;
    bool m_detached = false;
};

}  // namespace platform
