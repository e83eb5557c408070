// The exports of the in-process local server that the working mode selects.
#include "net/tcp/Sockrelay.h"
#include "net/tcp/SockrelayApp.h"
#include "net/tcp/local/CLocalSvrConfig.h"
#include "net/tcp/local/CRkLocalClient.h"
#include "platform/os/TextCodec.h"

// Requests and logins are answered inside the process: a short-lived CRkLocalClient is built over
// the configuration that LocalSvrConfig() returns by reference. LOCAL_NetworkTransInit prepares
// that configuration, LOCAL_NetworkLogin sets its root folder before the client sees it, and
// LOCAL_NetworkTransFini unloads its server libraries.
int LOCAL_NetworkTransMsg(const std::string&, uint32_t, const CMsgContent& request, CMsgContent& reply) {
    CRkLocalClient client(LocalSvrConfig());
    return client.CallFunc(request, reply);
}

int LOCAL_NetworkLogin(int, const char*, const CTeamadminInfo& user, const std::string&, uint32_t,
                       CMsgContent& reply) {
    CLocalSvrConfig& config = LocalSvrConfig();
    config.SetRootDir(platform::utf8ToGbk(GetSockrelayApp().GetModuleFolder().string()).c_str());
    CRkLocalClient client(config);
    return client.Login(user, reply);
}

int LOCAL_NetworkTransInit() {
    CLocalSvrConfig& config = LocalSvrConfig();
    // The list is read first, ahead of the step that loads the libraries.
    config.ReadSvrDllList();
    config.LoadSvrDlls();
    config.ReadFileStores();
    return 0;
}

int LOCAL_NetworkTransFini() {
    LocalSvrConfig().UnloadSvrDlls();
    return -1;
}
