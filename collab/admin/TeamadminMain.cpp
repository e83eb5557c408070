// What loading the administration library makes, in this order: the
// application object, the user-client loader (which loads the TCP client,
// the net-call layer and the user client from this library's folder), then
// the start. Unloading runs the end first; the loader then frees its
// libraries.

#include "collab/admin/CTeamadminAPI.h"
#include "collab/admin/CTeamadminApp.h"
#include "collab/admin/TeamadminContext.h"

namespace {

// The login subsystem number and name the library's logins carry.
constexpr int32_t kLoginSubsystemNo = 2009990000;
constexpr char kLoginSubsystemName[] = " ";

CTeamadminApp theApp;
CTeamadminAPI theTeamadminAPI({}, kLoginSubsystemNo, kLoginSubsystemName);

struct TeamadminStart {
    TeamadminStart() {
        teamadmin::SetUserClient(&theTeamadminAPI);
        theApp.InitInstance();
    }
    ~TeamadminStart() {
        theApp.ExitInstance();
        teamadmin::SetUserClient(nullptr);
    }
} theStart;

}  // namespace
