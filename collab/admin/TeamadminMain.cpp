// What loading the administration library makes, in this order: the
// application object, the user-client loader (which loads the TCP client,
// the net-call layer and the user client from this library's folder), then
// the start, then the part linker. Unloading destroys the linker and its
// pages, then runs the end; the loader then frees its libraries.

#include "collab/admin/CTeamadminAPI.h"
#include "collab/admin/CTeamadminApp.h"
#include "collab/admin/CTeamadminLinker.h"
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

// Made after the start and destroyed before the end, with the pages it made.
CTeamadminLinker theLinker;

}  // namespace

int32_t _GetRkPartDllLinker(CRkPartDllLinker** linker) {
    if (linker == nullptr) return 0;
    *linker = &theLinker;
    return 1;
}
