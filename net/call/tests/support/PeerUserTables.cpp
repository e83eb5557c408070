/*
 * Builds one batch of SQL, the base tables followed by the same set of views under two prefixes,
 * and hands it to the engine in a single Execute call.
 */
#include "net/call/tests/support/PeerUserTables.h"

#include <string>

namespace netcalltest {

namespace {

// PeerSqlEngine::Query takes a column's kind from the type declared here, so turning an INTEGER
// into TEXT also changes how results are written. CoRight holds one row for each combination of
// its six key columns.
constexpr const char* kUserTables =
    "CREATE TABLE CoUser(SU_UserID TEXT PRIMARY KEY, SU_UserCode TEXT, SU_UserName TEXT, SU_LoginName TEXT, "
    "SU_UserPwd TEXT, SU_UserDescrip TEXT, SU_IsDel INTEGER DEFAULT 0);"
    "CREATE TABLE CoDepart(UG_UserGrpID TEXT PRIMARY KEY, UG_UserGrpCode TEXT, UG_UserGrpName TEXT, "
    "UG_UserGrpDescrip TEXT, UG_IsDel INTEGER DEFAULT 0);"
    "CREATE TABLE CoDepartRelation(UG_ParentGrpID TEXT, UG_SubGrpID TEXT);"
    "CREATE TABLE CoDepartUser(RelID INTEGER PRIMARY KEY, UG_UserGrpID TEXT, SU_UserID TEXT);"
    "CREATE TABLE CoManager(ManagerID INTEGER PRIMARY KEY, SU_UserID TEXT, RightType INTEGER);"
    "CREATE TABLE CoUserMac(UI_ID INTEGER PRIMARY KEY, SU_UserID TEXT, UI_MAC TEXT, UI_LockState INTEGER);"
    "CREATE TABLE CoVersion(ProductID TEXT, Version TEXT, InstallPath TEXT, Notes TEXT);"
    "CREATE TABLE CoRight(RightID1 INTEGER, RightID2 INTEGER, RightID3 INTEGER, RoleType INTEGER, RoleID TEXT, "
    "RightType INTEGER, RightValue INTEGER, RightValueEx INTEGER, "
    "PRIMARY KEY(RightID1, RightID2, RightID3, RoleType, RoleID, RightType));";

// The outer join keeps a user without a CoUserMac row, with NULL in both added columns; a user
// with two such rows appears twice.
std::string ReadViews(const std::string& prefix) {
    return "CREATE VIEW " + prefix +
           "CoUser AS SELECT CoUser.*, CoUserMac.UI_MAC, CoUserMac.UI_LockState FROM CoUser "
           "LEFT OUTER JOIN CoUserMac ON CoUser.SU_UserID = CoUserMac.SU_UserID;"
           "CREATE VIEW " + prefix + "CoDepart AS SELECT * FROM CoDepart;"
           "CREATE VIEW " + prefix + "CoDepartRelation AS SELECT * FROM CoDepartRelation;"
           "CREATE VIEW " + prefix + "CoDepartUser AS SELECT * FROM CoDepartUser;";
}

}  // namespace

bool CreateUserTables(PeerSqlEngine& engine) {
    // Creating tables need not change a row, so 0 is success and only -1 is failure. A second call
    // on the same database fails, because the names exist.
    return engine.Execute(std::string(kUserTables) + ReadViews("x_") + ReadViews("p_")) >= 0;
}

}  // namespace netcalltest
