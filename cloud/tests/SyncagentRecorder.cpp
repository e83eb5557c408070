// A synchronisation client for tests: appends its five arguments, one line
// per call, to the file named by STRATA_SYNCAGENT_LOG and answers the number
// in STRATA_SYNCAGENT_RESULT (1 when unset).
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int _SyncDBFromServer(const char* ini, const char* db,
                                                                          const char* key, const char* server,
                                                                          int port) {
    if (const char* log = std::getenv("STRATA_SYNCAGENT_LOG")) {
        if (std::FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "%s|%s|%s|%s|%d\n", ini, db, key, server, port);
            std::fclose(file);
        }
    }
    const char* result = std::getenv("STRATA_SYNCAGENT_RESULT");
    return result ? std::atoi(result) : 1;
}
