// A stand-in for the updater programs of the update check. It appends its
// arguments (one a line) and the first line of its standard input (when
// asked) to "updater.log" in its working folder, then acts by
// $STRATA_UPDATER_MODE:
//   answer  writes 1 into the shared word "NoUpdate" and signals;
//   share   reads the shared word into the log, writes 0xBEEF, no signal;
//   other   ends without answering.
// It speaks the handshake as an outside updater must: the user's named
// objects are "/strata.<uid>.<name>" with "\\" turned into "_".
// Once its log is complete and closed, before it answers, it creates
// "updater.done" beside it, so that a test of a caller that does not wait for
// it knows when to read the log.

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string ObjectName(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '_';
    return "/strata." + std::to_string(getuid()) + "." + name;
}

// The shared word of that name, or null.
uint32_t* OpenWord(const std::string& name) {
    const int fd = shm_open(ObjectName(name).c_str(), O_RDWR, 0);
    if (fd < 0) return nullptr;
    void* view = mmap(nullptr, 4, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return view == MAP_FAILED ? nullptr : static_cast<uint32_t*>(view);
}

}  // namespace

int main(int argc, char** argv) {
    const char* modeText = std::getenv("STRATA_UPDATER_MODE");
    const std::string mode = modeText ? modeText : "";
    std::ofstream log("updater.log", std::ios::app);
    for (int i = 1; i < argc; ++i) log << "arg:" << argv[i] << "\n";
    if (std::getenv("STRATA_UPDATER_STDIN")) {
        std::string line;
        std::getline(std::cin, line);
        log << "stdin:" << line << "\n";
    }
    if (mode == "share") {
        if (uint32_t* word = OpenWord("StrataShareTest")) {
            log << "word:" << *word << "\n";
            *word = 0xBEEF;
        }
    }
    // The log is complete before the caller is answered and reads it, and
    // marked done before then too: nothing is written once the caller may
    // have gone on (and a test removed the folder).
    log.close();
    std::ofstream("updater.done").close();
    if (mode == "answer") {
        if (uint32_t* word = OpenWord("NoUpdate")) *word = 1;
        sem_t* signal = sem_open(ObjectName("Global\\UserCtrl").c_str(), 0);
        if (signal != SEM_FAILED) {
            sem_post(signal);
            sem_close(signal);
        }
    }
    return 0;
}
