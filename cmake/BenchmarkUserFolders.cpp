// Linked into every benchmark program: the program runs with per-user
// folders of its own, so that a benchmark neither reads the settings of the
// user who runs it nor fills that user's folders (the system log alone grows
// by many megabytes over a run of the database benchmarks).
//
// Before main, each of XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
// TMPDIR that the caller left unset is pointed into a new private folder made
// in the temporary folder, and that folder is removed with everything in it
// when the program ends. A variable the caller set is kept: a run may be
// pointed at prepared settings on purpose. Mesa's shader cache stays where an
// OpenGL program of this user keeps it (~/.cache/mesa_shader_cache), so that
// the benchmarks that draw do not compile every shader afresh in each run.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

class BenchmarkUserFolders {
public:
    BenchmarkUserFolders() {
        static const char* const kVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"};
        static const char* const kFolders[] = {"config", "data", "cache", "tmp"};
        bool needed = false;
        for (const char* variable : kVariables) needed = needed || !isSet(variable);
        if (!needed) return;

        const char* temp = std::getenv("TMPDIR");
        std::string pattern = std::string(temp && temp[0] == '/' ? temp : "/tmp") + "/strata-benchmark-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "benchmark: cannot make a folder for the user folders in %s: %s\n", pattern.c_str(),
                         std::strerror(errno));
            std::_Exit(1);
        }
        mFolder = pattern;
        // Where Mesa keeps its cache when XDG_CACHE_HOME is unset (".cache"
        // in the home folder the password database names); chosen before
        // that variable is pointed away.
        if (!isSet("MESA_SHADER_CACHE_DIR") && !isSet("XDG_CACHE_HOME")) {
            if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
                ::setenv("MESA_SHADER_CACHE_DIR", (std::string(user->pw_dir) + "/.cache").c_str(), 1);
        }
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (isSet(kVariables[i])) continue;
            const std::filesystem::path folder = mFolder / kFolders[i];
            if (::mkdir(folder.c_str(), 0700) != 0) {
                std::fprintf(stderr, "benchmark: cannot make %s: %s\n", folder.c_str(), std::strerror(errno));
                removeFolder();
                std::_Exit(1);
            }
            ::setenv(kVariables[i], folder.c_str(), 1);
        }
    }
    ~BenchmarkUserFolders() { removeFolder(); }
    BenchmarkUserFolders(const BenchmarkUserFolders&) = delete;
    BenchmarkUserFolders& operator=(const BenchmarkUserFolders&) = delete;

private:
    void removeFolder() {
        if (mFolder.empty()) return;
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
        mFolder.clear();
    }

    std::filesystem::path mFolder;
};

const BenchmarkUserFolders gBenchmarkUserFolders;

}  // namespace
