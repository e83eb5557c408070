#pragma once

#include "cloud/clouddb/CloudDbTable.h"
#include "cloud/localdb/LocalDbTable.h"
#include "cloud/schema/RkSnRecords.h"
#include "cloud/schema/RkSnSchema.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

// The work of a table set, written once over the table description and the
// choice of SQL layer, so that every kind of set (bound to the cloud, bound to
// the local database, or choosing by a flag of its own) is a thin holder of
// members that calls these. Failures show the set's Chinese messages through
// the prompt sink when the set's message flag is on; nothing is logged.

namespace tableset {

// The columns that tie a table's rows to the set's project or model.
enum class SetScope {
    Project,          // ProjectId
    Model,            // ModelID
    ProjectAndModel,  // ProjectId and ModelID
};

// What one operation of a set works with: the set's flags and ids at the
// moment of the call.
struct SetState {
    bool cloud;                     // the cloud-database layer, else the local one
    bool showMsg;                   // failures show a message box
    const std::string& projectId;   // the scope's project id
    const std::string& modelId;     // the scope's model id
    bool stampScope;                // written records get the scope ids
    bool newItemID;                 // written records get new item ids
};

// Returns the scope condition: "ProjectId = '<project>'", "ModelID = '<model>'"
// or both joined by " and ", the ids as SQL string literals.
std::string ScopeCondition(SetScope scope, const std::string& projectId, const std::string& modelId);

// Returns the condition of a read. Unscoped: the caller's condition as it is.
// Scoped: the scope condition alone for an empty condition; otherwise the
// scope condition, " and ", and the caller's condition in parentheses, so
// that an "or" in it cannot reach past the scope; a trailing "order by ..."
// of the caller's (outside quotes, brackets and parentheses) stays outside
// the parentheses.
std::string ReadCondition(SetScope scope, const std::string& projectId, const std::string& modelId,
                          const std::string& condition, bool scoped);

// The local database that one set opened. A set closes only what it opened
// itself, so that closing one set never takes a database from under another
// user of it (the local component counts opens per name).
class LocalDbOpening {
public:
    // Opens the local database `name`. On success makes it the local
    // connection key of the process, closes the database this object held
    // before, and returns 1; on failure shows "打开数据库<name>时发生错误"
    // when `showMsg` is set and returns 0, the key and the held database
    // unchanged.
    int32_t Open(const std::string& name, bool showMsg);

    // Closes the database this object holds; 1 on success or when it holds
    // none, 0 when the database reports a failure.
    int32_t Close();

private:
    std::string m_name;  // the database held open
    bool m_open = false;  // whether one is held
};

// Returns a fresh item id, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with
// upper-case digits; empty only when the system cannot make one.
std::string NewItemID();

// Shows a set's message (GBK) in a message box with an OK button.
void ShowSetMessage(const std::string& text);

// Shows "读入“<label>”时发生错误。" when the state's message flag is on.
void ReportReadFailure(const SetState& state, const char* label);

// Releases the array (array delete) and empties the table; nothing when there
// is no array. Returns 1.
template <class Rec>
int32_t FreeRows(int32_t& count, Rec*& rows) {
    if (rows) {
        delete[] rows;
        rows = nullptr;
        count = 0;
    }
    return 1;
}

// Replaces the table by `n` zero-filled records. Returns 0, the table left
// empty, when `n` is negative or the array cannot be made; else 1.
template <class Rec>
int32_t AllocRows(int32_t n, int32_t& count, Rec*& rows) {
    FreeRows(count, rows);
    if (n < 0) {
        return 0;
    }
    rows = new (std::nothrow) Rec[static_cast<std::size_t>(n)];
    if (!rows) {
        return 0;
    }
    count = n;
    return 1;
}

// Replaces the table by the rows that the read condition selects, from the
// layer the state chooses. Returns 1, also when no row matched; 0 when the
// select failed (the table then stays empty), with the table's message.
template <class Rec>
int32_t ReadRows(const SetState& state, SetScope scope, const char* label, const std::string& condition,
                 int32_t scoped, int32_t& count, Rec*& rows) {
    FreeRows(count, rows);
    const std::string where = ReadCondition(scope, state.projectId, state.modelId, condition, scoped != 0);
    int32_t error = 0;
    rows = state.cloud ? CloudDb::LoadRowsByCnd<Rec>(where, &count, std::string(), &error)
                       : LocalDb::LoadRowsByCnd<Rec>(where, &count, std::string(), &error);
    if (error) {
        ReportReadFailure(state, label);
        return 0;
    }
    return 1;
}

// Writes `count` records of `rows` (records of `table`'s type) to the layer
// the state chooses. With `deleteFirst` the rows matching the caller's
// condition, or the scope condition when it is empty, are deleted first; a
// failed delete stops the write. Each record then gets a new ItemID and the
// scope ids as the state's flags say, just before it is sent: to the cloud in
// batches of 100 records, each one multiple insert; to the local database one
// record at a time. Returns 1 when every record went in; 0 at the first
// failure, with the table's message naming the failed batch (its first index
// and size) or record (its index). Nothing sent before a failure is undone.
int32_t WriteRows(const SetState& state, const RkSnTable& table, SetScope scope, const char* label,
                  const std::string& condition, int32_t deleteFirst, int32_t count, void* rows);

// Returns the index of the first of `count` records whose text field
// `keyColumn` equals `key` without regard to ASCII case, or -1.
int32_t FindTextRow(const RkSnTable& table, const char* keyColumn, const void* rows, int32_t count,
                    std::string_view key);

// Returns the index of the first of `count` records whose integer field
// `keyColumn` equals `key`, or -1.
int32_t FindIntRow(const RkSnTable& table, const char* keyColumn, const void* rows, int32_t count, int32_t key);

// The first record whose key field equals `key`, or null.
template <class Rec>
Rec* FindRow(Rec* rows, int32_t count, const char* keyColumn, std::string_view key) {
    const int32_t index = FindTextRow(rkSnTableOf<Rec>(), keyColumn, rows, count, key);
    return index < 0 ? nullptr : &rows[index];
}

template <class Rec>
Rec* FindRow(Rec* rows, int32_t count, const char* keyColumn, int32_t key) {
    const int32_t index = FindIntRow(rkSnTableOf<Rec>(), keyColumn, rows, count, key);
    return index < 0 ? nullptr : &rows[index];
}

// Reads the first version row that the condition selects into `version`
// ("1=1", or "1=1 and <condition>", when `scoped`; the condition as it is
// otherwise). Returns 1, also when no row matched (`version` is then
// unchanged); 0 with the version message when the select failed.
int32_t ReadVersion(const SetState& state, const std::string& condition, int32_t scoped,
                    RkSn_DbVersionRec& version);

// Deletes the version rows that the condition selects ("1=1" when it is
// empty), always, then inserts `version` as one row, with a new ItemID when
// the state says so. Returns 1 on success; 0 with the version message when
// the delete or the insert failed (a failed delete inserts nothing).
int32_t WriteVersion(const SetState& state, const std::string& condition, RkSn_DbVersionRec& version);

}  // namespace tableset
