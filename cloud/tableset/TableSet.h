#pragma once

#include "cloud/schema/RkSnRecords.h"
#include "cloud/tableset/TableSetEngine.h"

#include <cstdint>
#include <string>

// The rows of one project or one model in memory: for each of 26 tables and
// the task-work view a counted array of row records, and the one row of the
// version table. Reads and writes go to the cloud-database layer while
// m_bCloudDb is nonzero and to the local-database layer otherwise, chosen
// afresh at every call, so one set can read a table from one database and,
// after its flag and ids changed, write the same array to the other. All
// members are public data that the owner sets and reads directly; the set
// owns every array and releases it with array delete. One thread at a time.
//
// Per table T of TableSetTables.def (the view has no Write):
//   ReadT(cnd, scope)    replaces the table by the rows where the condition
//                        holds, the scope condition put in front when `scope`
//                        is nonzero; 1 also for no row, 0 when the select
//                        failed (table empty, message when m_bShowMsg).
//   WriteT(cnd, del)     writes the records (tableset::WriteRows): deletes by
//                        the condition, or by the scope for an empty one, when
//                        `del` is nonzero; new ItemIDs and scope ids when
//                        m_bNewItemID and m_bStampScope say so; 1 or 0.
//   FindT(key)           the first record whose key field equals the key (texts
//                        without regard to ASCII case), or null.
//   FreeT()              releases the array; 1.
//   AllocT(n)            replaces the table by n zero-filled records; 1 or 0.
class CTableSet {
public:
    // No database name, the local layer, messages off, both writing flags on,
    // every table empty, the version row zero-filled.
    CTableSet();
    // Releases every array and closes the local database this set opened.
    ~CTableSet();
    CTableSet(const CTableSet&) = delete;
    CTableSet& operator=(const CTableSet&) = delete;

    std::string m_strDbName;     // the local database last given to OpenDB
    int32_t m_bCloudDb = 0;      // nonzero: the cloud database; 0: the local one
    int32_t m_bShowMsg = 0;      // nonzero: failures show a message box
    std::string m_strProjectId;  // project id of the scope (ProjectId)
    std::string m_strModelID;    // model id of the scope (ModelID)
    int32_t m_bStampScope = 1;   // writes copy the scope ids into the records
    int32_t m_bNewItemID = 1;    // writes give the records new item ids

#define RKSN_SET_TABLE(T, Scope, KeyKind, Key, Label) \
    int32_t m_n##T = 0;                                \
    T##Rec* m_p##T = nullptr;
#define RKSN_SET_VIEW(T, Scope, KeyKind, Key, Label) RKSN_SET_TABLE(T, Scope, KeyKind, Key, Label)
#include "cloud/tableset/TableSetTables.def"

    RkSn_DbVersionRec m_DbVersion;  // the version row

    // Returns a new item id: a fresh GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    std::string NewItemID();

    // Stores `name` in m_strDbName and opens that local database. On success
    // makes it the local connection key of the process and returns 1; on
    // failure shows "打开数据库<name>时发生错误" (when m_bShowMsg) and returns 0,
    // the key unchanged. A database this set opened before is closed once the
    // new one is open.
    int32_t OpenDB(std::string name);

    // Closes the local database that this set's OpenDB opened; 1 on success or
    // when the set holds no opening, 0 when the database reports a failure.
    int32_t CloseDB();

#define RKSN_SET_KEY_Text std::string
#define RKSN_SET_KEY_Int int32_t
#define RKSN_SET_READ(T, KeyKind)                   \
    int32_t Read##T(std::string cnd, int32_t scope); \
    T##Rec* Find##T(RKSN_SET_KEY_##KeyKind key);     \
    int32_t Free##T();                               \
    int32_t Alloc##T(int32_t n);
#define RKSN_SET_TABLE(T, Scope, KeyKind, Key, Label) \
    RKSN_SET_READ(T, KeyKind)                          \
    int32_t Write##T(std::string cnd, int32_t deleteFirst);
#define RKSN_SET_VIEW(T, Scope, KeyKind, Key, Label) RKSN_SET_READ(T, KeyKind)
#include "cloud/tableset/TableSetTables.def"
#undef RKSN_SET_READ
#undef RKSN_SET_KEY_Text
#undef RKSN_SET_KEY_Int

    // Reads the first version row into m_DbVersion: the condition "1=1", or
    // "1=1 and <cnd>", when `scope` is nonzero, else `cnd` as it is. 1 also
    // when no row matched (m_DbVersion unchanged); 0 when the select failed,
    // with "读入“数据库版本信息”时发生错误。" when m_bShowMsg.
    int32_t ReadRkSn_DbVersion(std::string cnd, int32_t scope);

    // Deletes the version rows where `cnd` holds ("1=1" when empty), whatever
    // `deleteFirst` says, then inserts m_DbVersion, with a new ItemID when
    // m_bNewItemID. 1 on success; 0 with "写出“数据库版本信息”时发生错误。"
    // (when m_bShowMsg) when the delete or the insert failed.
    int32_t WriteRkSn_DbVersion(std::string cnd, int32_t deleteFirst);

    // Releases every table's array; ids, flags and m_DbVersion stay. Returns 1.
    int32_t FreeAll();

private:
    tableset::SetState State() const;

    std::string m_strOpenedDb;  // the local database this set holds open
    bool m_bOpenedDb = false;   // whether it holds one
};
