#pragma once

#include "collab/common/CMsgContent.h"
#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The transports the net-call layer sends its requests through: the TCP
// client and its network state, and the HTTP client. By default they are the
// exports of the two transport libraries; a test may put scripted ones in
// their place. Replace them only while no request is in flight.
namespace linkrelay {

struct NetCallTransports {
    std::function<int(const std::string&, uint32_t, const CMsgContent&, CMsgContent&)> tcp;
    std::function<int(const std::string&, uint32_t, const CMsgContent&, CMsgContent&, int)> http;
    std::function<int(int)> isBadState;
    std::function<void(int)> setBadState;
};

// The transports in use.
LINKRELAY_API NetCallTransports& Transports();

// Puts the transport libraries' own exports back.
LINKRELAY_API void ResetTransports();

// The folder of the Linkrelay library, where "RkLogIn.ini" is read.
// `SetModuleFolder` points the layer at another folder (an empty path
// restores the library's own), and with it the one "Sockrelay.ini" that
// this layer and the TCP transport share.
LINKRELAY_API std::filesystem::path ModuleFolder();
LINKRELAY_API void SetModuleFolder(const std::filesystem::path& folder);

// "Sockrelay.ini": the settings file of the TCP transport, which also holds
// this layer's ServerType and FtpUser (section Basic).
LINKRELAY_API std::filesystem::path SettingsFile();

// Sends over TCP or HTTP through the transports in use; an exception of a
// transport becomes -1.
int SendTcp(const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply);
int SendHttp(const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply, int compress);

// True when `type` names the HTTP transport ("WEB_IIS", any case).
bool IsWebType(const std::string& type);

}  // namespace linkrelay
