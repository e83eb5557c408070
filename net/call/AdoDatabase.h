#pragma once

#include "net/call/LinkrelayExport.h"
#include "net/call/OleDateTime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace linkrelay {
class AdoConnection;
struct AdoValue;
}  // namespace linkrelay

// The ADO-shaped database layer of the local database mode: one connection
// (CADODatabase) and one recordset with its command (CADORecordset), over
// SQLite files that a connection string's "Data Source" names. Results are
// read whole into memory, as ADO's client-side cursor reads them; declared
// column types give the ADO type codes (INT 3, SMALLINT 2, BIGINT 20,
// TINYINT 17, BIT 11, REAL 4, FLOAT 5, DECIMAL 131, MONEY 6, DATE 7,
// DATETIME 135, VARCHAR 200, NVARCHAR 202, TEXT 201, BLOB 205, ...).
//
// No error leaves an operation: each caught error sets the object's last
// error code, writes one line to the error report (ReportErr) and makes the
// operation answer false. The unspecified error (E_FAIL, 0x80004005) also
// closes the connection. Texts are GBK; each object is used by one thread
// at a time.

// The kind of provider a connection string names: 0 SQL Server ("SQLOLEDB"
// after its first character), 1 Oracle ("OraOLEDB"), -1 any other.
LINKRELAY_API int GetProviderKind(const std::string& connectionString);

// Appends the line "PID:<pid> (<n, ten wide>) [<code, hex>]: <text>\n" to
// the error report: "ReportErr.txt" in the folder "Strata" of the user's data
// folder, or the file the user's settings name (key path "Linkrelay", value
// "ReportErrFile"). Lines are numbered from 1 per process; the file is only
// appended to, never through a link, and created readable by its owner only.
// A file that cannot be opened loses the line.
LINKRELAY_API void ReportErr(uint32_t code, const std::string& text);

namespace linkrelay {

// The error report's file.
LINKRELAY_API std::filesystem::path ReportErrPath();
// Starts the line numbers of the error report afresh (tests).
LINKRELAY_API void ResetReportErr();

// A fault for tests: asked before the stand-in opens a connection ("open"),
// executes a statement ("execute", with the statement as it is run),
// opens a recordset ("query") or updates a record ("update"); a non-zero
// code is raised as that operation's error. An empty hook raises nothing.
using AdoFaultHook = std::function<uint32_t(const std::string& operation, const std::string& text)>;
LINKRELAY_API void SetAdoFaultHook(AdoFaultHook hook);

}  // namespace linkrelay

// Field information of a recordset's field.
struct CADOFieldInfo {
    char m_strName[64] = {};      // at most 63 bytes, cut at a character boundary
    int16_t m_nType = 0;          // the ADO type code
    int32_t m_lSize = 0;          // the actual size of the current record's value; 0 at the end
    int32_t m_lDefinedSize = 0;
    int32_t m_lAttributes = 0;
};

class LINKRELAY_API CADODatabase {
public:
    CADODatabase();
    ~CADODatabase();
    CADODatabase(const CADODatabase&) = delete;
    CADODatabase& operator=(const CADODatabase&) = delete;

    // Opens the connection (closing an open one first); an empty string
    // reopens with the last one given. User and password are not used: they
    // travel in the connection string. The provider kind is recomputed.
    bool Open(const std::string& connectionString, const std::string& user = "", const std::string& password = "");
    void Close();
    bool IsOpen() const;
    // Runs a statement that returns no records (rewritten for Oracle first
    // when the provider is Oracle).
    bool Execute(const std::string& statement);
    // The connection, for CADORecordset::Open.
    std::shared_ptr<linkrelay::AdoConnection> GetActiveConnection() const;

    uint32_t GetLastError() const { return m_dwLastError; }
    int GetProviderKind() const { return m_nProviderKind; }

private:
    void HandleError(uint32_t code, const std::string& description);

    std::shared_ptr<linkrelay::AdoConnection> m_pConnection;
    std::string m_strConnection;
    uint32_t m_dwLastError = 0;
    int m_nProviderKind = 0;
};

class LINKRELAY_API CADORecordset {
public:
    // Recordset modes of Open.
    enum { openUnknown = 0, openQuery = 1, openTable = 2, openStoredProc = 3 };

    CADORecordset();
    ~CADORecordset();
    CADORecordset(const CADORecordset&) = delete;
    CADORecordset& operator=(const CADORecordset&) = delete;

    // Opens the statement (the previous one when empty, leading blanks
    // dropped) on `connection` in mode 0-3 (3 runs the text as a statement);
    // any other mode answers false without an error. The first connection
    // given is remembered.
    bool Open(const std::shared_ptr<linkrelay::AdoConnection>& connection, const std::string& statement, int mode);
    // Opens a query for one pass: its records are read as MoveNext reaches
    // them and not kept, so GetRecordCount counts the records reached so
    // far, MoveFirst stays where it is and records cannot be updated.
    bool OpenForward(const std::shared_ptr<linkrelay::AdoConnection>& connection, const std::string& statement);
    // Opens a recordset persisted in the rowset XML form: 1 or 0.
    int OpenFromFile(const std::string& path);
    // Cancels a pending edit and closes.
    void Close();
    bool IsOpen() const;
    bool IsEof() const;
    void MoveFirst();
    void MoveNext();
    int32_t GetRecordCount() const;
    int GetFieldCount() const;
    // Fills `info` from field `position` (from 0): true, or false for a
    // position outside the fields.
    bool GetFieldInfo(int position, CADOFieldInfo* info) const;

    // Typed reads of the named field of the current record: true with the
    // value, or false with the output unchanged (an unsupported kind, or an
    // error: no such field, no current record, a closed recordset).
    bool GetFieldValue(const std::string& name, double& value);
    bool GetFieldValueLong(const std::string& name, int32_t& value);
    bool GetFieldValueInt(const std::string& name, int32_t& value);
    bool GetFieldValue(const std::string& name, std::string& value, const std::string& dateFormat = "");
    bool GetFieldValue(const std::string& name, linkrelay::OleDateTime& value);

    // The bytes of a long binary or text field of the current record.
    bool GetChunk(const std::string& name, std::string& bytes);
    // Appends bytes to the field in the pending edit (the first append after
    // Edit replaces the value).
    bool AppendChunk(const std::string& name, const void* bytes, std::size_t count);
    // Writes the field's value to a file (through a temporary file beside
    // it): 1, or 0 (an empty value, a failed read or write, a path of 512
    // bytes or more; no file is then created).
    int GetChunkToFile(const std::string& name, const std::string& path);
    // Appends a file's content to the field: 1, or 0 (a missing or empty
    // file, a path of 512 bytes or more, a failed append).
    int AppendChunkFromFile(const std::string& name, const std::string& path);

    // Starts editing the current record.
    void Edit();
    // Commits the edit: true (also with no edit pending); a refused commit
    // cancels the edit and answers false. The edit state is 0 afterwards.
    bool Update();
    void CancelUpdate();

    int32_t GetEditStatus() const { return m_nEditStatus; }
    uint32_t GetLastError() const { return m_dwLastError; }
    const std::string& GetQuery() const { return m_strQuery; }

private:
    struct State;
    // Forgets the previous recordset and takes the statement (the previous
    // one when empty, leading blanks dropped) and the connection.
    void Prepare(const std::shared_ptr<linkrelay::AdoConnection>& connection, const std::string& statement);
    // Runs `run` (connection, statement in UTF-8, error) unless a fault is
    // raised or there is no connection; an error is recorded.
    template <typename Run>
    bool RunQuery(const std::shared_ptr<linkrelay::AdoConnection>& connection, Run run);
    // The field `name` of the current record: its index, or -1 after
    // recording the error.
    int CurrentField(const std::string& name);
    linkrelay::AdoValue ValueOf(int field) const;
    void HandleError(uint32_t code, const std::string& description);

    std::unique_ptr<State> m_state;
    std::shared_ptr<linkrelay::AdoConnection> m_pConnection;
    int32_t m_nEditStatus = 0;
    std::string m_strQuery;
    uint32_t m_dwLastError = 0;
};
