/*
 * Routes requests to the TCP or HTTP client through a replaceable set of functions, and tells the
 * layer which folder its settings come from. SendTcp and SendHttp look the functions up on every
 * call, so a replacement takes effect with the next request. The set and the folder override are
 * single objects shared by the whole process.
 */
#include "net/call/NetCallTransport.h"

#include "net/http/Webrelay.h"
#include "net/tcp/Sockrelay.h"
#include "net/tcp/SockrelayApp.h"
#include "platform/os/Folders.h"

#include <mutex>
#include <strings.h>

namespace linkrelay {

namespace {

NetCallTransports OwnTransports() {
    NetCallTransports t;
    t.tcp = [](const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply) {
        return NetworkTransMsg(server, port, request, reply);
    };
    t.http = [](const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply,
                int compress) { return HttpworkTransMsg(server, port, request, reply, compress); };
    t.isBadState = [](int recheck) { return NetworkIsBadState(recheck); };
    t.setBadState = [](int state) { NetworkBadState(state); };
    return t;
}

// An empty path means that no override is set.
std::filesystem::path& FolderOverride() {
    static std::filesystem::path folder;
    return folder;
}

}  // namespace

NetCallTransports& Transports() {
    // Built on first use, so code that runs while the library loads can already ask for it.
    static NetCallTransports transports = OwnTransports();
    return transports;
}

void ResetTransports() { Transports() = OwnTransports(); }

std::filesystem::path ModuleFolder() {
    if (!FolderOverride().empty()) return FolderOverride();
    // The address of this function lies inside the library, which is how its folder is found; the
    // result is kept for later calls.
    static const std::filesystem::path own = platform::moduleFolderOf(reinterpret_cast<const void*>(&ModuleFolder));
    return own;
}

void SetModuleFolder(const std::filesystem::path& folder) {
    // Both folders are set together, so this layer and the TCP transport keep reading the same
    // settings file.
    FolderOverride() = folder;
    GetSockrelayApp().SetSettingsFolder(folder);
}

std::filesystem::path SettingsFile() { return GetSockrelayApp().GetSettingsFile(); }

int SendTcp(const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply) {
    try {
        // A transport that is not set answers -1, as one that throws does.
        return Transports().tcp ? Transports().tcp(server, port, request, reply) : -1;
    } catch (...) {
        return -1;
    }
}

int SendHttp(const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply, int compress) {
    try {
        return Transports().http ? Transports().http(server, port, request, reply, compress) : -1;
    } catch (...) {
        return -1;
    }
}

bool IsWebType(const std::string& type) { return strcasecmp(type.c_str(), "WEB_IIS") == 0; }

}  // namespace linkrelay
