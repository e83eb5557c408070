// The synchronisation client that the cloud-data library calls before it
// copies rows between a local database file and the cloud database: it
// brings the file to the cloud-data tables by creating every missing table
// and adding every missing column. Rows already in the file stay.

#include "cloud/schema/RkSnSchema.h"
#include "platform/os/Folders.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The longest text the caller hands over, its buffers being 256 bytes.
constexpr std::size_t kSyncTextMax = 255;

bool boundedText(const char* text) { return text != nullptr && ::strnlen(text, kSyncTextMax + 1) <= kSyncTextMax; }

}  // namespace

// Brings the database file `db` (GBK path) to the cloud-data tables. The
// settings file, the connection key, the server and the port identify the
// cloud database; the tables' description is built in, so they are not
// needed here. Answers 1 when the file holds every table and column
// afterwards, 0 when a text is missing or too long, or the file cannot be
// opened or changed (the file then stays as it was).
extern "C" __attribute__((visibility("default"))) int _SyncDBFromServer(const char* ini, const char* db,
                                                                          const char* key, const char* server,
                                                                          int port) {
    (void)port;
    if (!boundedText(ini) || !boundedText(db) || !boundedText(key) || server == nullptr || db[0] == '\0') {
        return 0;
    }
    try {
        std::string reason;
        if (upgradeRkSnDatabase(platform::pathFromGbk(db).string(), &reason)) return 1;
        std::fprintf(stderr, "Syncagent: %s\n", reason.c_str());
    } catch (...) {
    }
    return 0;
}
