// The in-process local server that the working mode can select. Its server
// libraries and file store are not part of this build yet: every call is
// refused and logged, so that a misconfigured working mode fails visibly.
#include "net/tcp/EventsinkClient.h"
#include "net/tcp/Sockrelay.h"

namespace {

int RefuseLocalCall(const char* operation) {
    LogPrint(0, "LOCAL %s: the local working mode is not available", operation);
    return -1;
}

}  // namespace

int LOCAL_NetworkTransMsg(const std::string&, uint32_t, const CMsgContent&, CMsgContent&) {
    return RefuseLocalCall("NetworkTransMsg");
}

int LOCAL_NetworkLogin(int, const char*, const CTeamadminInfo&, const std::string&, uint32_t, CMsgContent&) {
    return RefuseLocalCall("NetworkLogin");
}

int LOCAL_NetworkTransInit() { return RefuseLocalCall("NetworkTransInit"); }

int LOCAL_NetworkTransFini() { return 0; }
