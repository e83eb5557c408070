#pragma once

// Runs one of the suite's programs as a user runs it from a shell, for the
// tests of those programs: its exit code and what it wrote on its standard
// error stream. A bound on the size of the files it writes makes a write
// fail part way, as it does on a full disk.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct ProgramRun {
    // The exit code; 128 + the signal that ended it; -1 when it could not
    // start or did not end in time (it is then killed).
    int exitCode = -1;
    std::string errors;
};

struct ProgramRunOptions {
    // When not 0: every file the program writes may grow to this many bytes;
    // a write past it fails (EFBIG) instead of ending the program.
    uint64_t fileSizeLimit = 0;
    int timeoutMs = 120000;
    // The folder the program starts in; empty: the caller's.
    std::filesystem::path workingFolder;
};

// Runs `program` with `arguments`; its standard error goes to `errorsFile`
// (replaced), which is read back; its standard output is dropped.
inline ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& errorsFile, const ProgramRunOptions& options = {}) {
    const std::string path = program.string();
    const std::string errorsPath = errorsFile.string();
    const std::string workingFolder = options.workingFolder.string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ProgramRun run;
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        if (options.fileSizeLimit != 0) {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(options.fileSizeLimit);
            if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nothing = ::open("/dev/null", O_WRONLY);
        if (errors >= 0) ::dup2(errors, STDERR_FILENO);
        if (nothing >= 0) ::dup2(nothing, STDOUT_FILENO);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(127);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return run;
    }
    if (ended == pid) run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(errorsFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}

// The names of the entries of `folder`, sorted.
inline std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a shell command prints on its standard output; empty when it cannot run.
inline std::string outputOf(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
        pclose(pipe);
    }
    return output;
}
