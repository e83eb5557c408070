#pragma once

#include "net/call/tests/support/PeerSqlEngine.h"

namespace netcalltest {

// Creates the user tables of the collaboration server (CoUser, CoDepart,
// CoDepartRelation, CoDepartUser, CoManager, CoUserMac, CoVersion, CoRight)
// and their read tables: views named with x_ and p_ in front, the user views
// giving each user's UI_MAC and UI_LockState from CoUserMac. False on an SQL
// error.
bool CreateUserTables(PeerSqlEngine& engine);

}  // namespace netcalltest
