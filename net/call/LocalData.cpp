/*
 * Keeps a pool of named database connections and runs statements on them, copying query results
 * into a CBqsDbRes. Each data operation takes the pool's lock, looks the name up, and works on the
 * connection only if it is open, so OpenLocalDB must have succeeded for that name first. The lock
 * is held until the records or the file are dealt with, which keeps another thread from closing
 * the connection in the middle. Queries and stored procedures share one path that ends in
 * FillDbRes.
 */
#include "net/call/LocalData.h"

#include "net/call/AdoDatabase.h"
#include "net/call/BqsDbRes.h"
#include "net/call/NetText.h"
#include "net/call/NumberText.h"
#include "platform/os/TextCodec.h"

#include <algorithm>

namespace linkrelay {

namespace {

// Trims white space at both ends of `text` in place; gives the new length.
std::size_t TrimInPlace(std::string& text) {
    // Only ASCII white space is cut. These byte values cannot be the trail byte of a two-byte GBK
    // character, so no character is split.
    const std::size_t end = text.find_last_not_of(" \t\r\n\v\f");
    if (end == std::string::npos) {
        text.clear();
        return 0;
    }
    text.erase(end + 1);
    // The text holds at least one other character here, so the search finds a position.
    text.erase(0, text.find_first_not_of(" \t\r\n\v\f"));
    return text.size();
}

}  // namespace

// One named connection. The database object exists only after an open was tried, and it stays in
// place, not open, when that open failed; users must therefore test both the pointer and IsOpen.
struct CLocalData::Entry {
    std::string name;
    std::string connectionString;
    std::unique_ptr<CADODatabase> database;

    void Close() {
        if (database && database->IsOpen()) database->Close();
        database.reset();
    }
    int Open() {
        // The old connection goes first, so a reopen with an empty connection string leaves the
        // entry closed.
        Close();
        if (connectionString.empty()) return 0;
        database = std::make_unique<CADODatabase>();
        return database->Open(connectionString, "", "") ? 1 : 0;
    }
};

CLocalData& LocalData() {
    // Built on the first call; the language makes that first construction safe between threads.
    static CLocalData pool;
    return pool;
}

CLocalData::~CLocalData() {
    for (auto& entry : m_entries) entry->Close();
}

// Compares entry by entry in the order they were added. The caller must hold m_lock, as the
// returned pointer is valid only while the entry stays in the list.
CLocalData::Entry* CLocalData::Find(const std::string& name) {
    for (auto& entry : m_entries) {
        if (platform::equalsNoCaseGbk(entry->name, name)) return entry.get();
    }
    return nullptr;
}

// The entry keeps ownership. The pointer must not be used after m_lock is released, since
// CloseLocalDB or a reopen destroys the object.
CADODatabase* CLocalData::OpenConnection(const std::string& name) {
    Entry* entry = Find(name);
    return entry && entry->database && entry->database->IsOpen() ? entry->database.get() : nullptr;
}

int CLocalData::OpenLocalDB(const std::string& name, const std::string& connectionString) {
    std::lock_guard<std::mutex> guard(m_lock);
    Entry* entry = Find(name);
    if (entry == nullptr) {
        // The entry is added before the open is tried, so a later call with the same name can
        // retry it. For a known name the passed string is not used; a new string needs
        // CloseLocalDB first.
        m_entries.push_back(std::make_unique<Entry>(Entry{name, connectionString, nullptr}));
        entry = m_entries.back().get();
    }
    return entry->Open();
}

int CLocalData::CloseLocalDB(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!platform::equalsNoCaseGbk((*it)->name, name)) continue;
        (*it)->Close();
        m_entries.erase(it);
        return 1;
    }
    return 0;
}

// The mode chooses between a forward-only read and an ordinary open. A failure before FillDbRes
// leaves the content of `res` as it was, while a failure during the reading leaves the records
// copied so far.
int CLocalData::Query(const std::string* sql, CBqsDbRes* res, const std::string& name, int mode) {
    std::lock_guard<std::mutex> guard(m_lock);
    CADODatabase* database = OpenConnection(name);
    if (sql == nullptr || sql->empty() || res == nullptr || database == nullptr) return 1;
    CADORecordset recordset;
    // A query is read in one pass: its records go straight into the result set.
    const bool opened = mode == CADORecordset::openTable ? recordset.OpenForward(database->GetActiveConnection(), *sql)
                                                         : recordset.Open(database->GetActiveConnection(), *sql, mode);
    if (!opened) {
        // A failed open may still count as open, so the state is asked before closing.
        if (recordset.IsOpen()) recordset.Close();
        return 1;
    }
    FillDbRes(recordset, *res);
    // Records that could not be read to the end fail the query.
    return recordset.GetLastError() == 0 ? 0 : 1;
}

int CLocalData::SelectSQL(const std::string* sql, CBqsDbRes* res, const std::string& name) {
    return Query(sql, res, name, CADORecordset::openTable);
}

int CLocalData::ExecuteSP(const std::string* sql, CBqsDbRes* res, const std::string& name) {
    return Query(sql, res, name, CADORecordset::openStoredProc);
}

int CLocalData::ExecuteSQL(const std::string* sql, const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    CADODatabase* database = OpenConnection(name);
    if (sql == nullptr || sql->empty() || database == nullptr) return 1;
    // Execute answers true for success; the pool's convention is 0.
    return database->Execute(*sql) ? 0 : 1;
}

int CLocalData::UpdateFileToDB(const char* sql, const char* fieldName, const char* filePath, const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    CADODatabase* database = OpenConnection(name);
    if (sql == nullptr || sql[0] == '\0' || database == nullptr) return 1;
    CADORecordset recordset;
    if (!recordset.Open(database->GetActiveConnection(), sql, CADORecordset::openTable)) return 1;
    // Stays 0 when the statement finds no record, which makes the call answer 1.
    int written = 0;
    if (!recordset.IsEof()) {
        // Edit has to come before the field is changed and Update after it; only the first record
        // is touched.
        recordset.Edit();
        written = recordset.AppendChunkFromFile(fieldName ? fieldName : "", filePath ? filePath : "");
        // The commit's outcome is not reported; a refused one was recorded.
        recordset.Update();
    }
    recordset.Close();
    return written == 1 ? 0 : 1;
}

int CLocalData::DownloadFileFromDB(const char* sql, const char* filePath, const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    CADODatabase* database = OpenConnection(name);
    if (sql == nullptr || sql[0] == '\0' || database == nullptr) return 1;
    CADORecordset recordset;
    int written = 0;
    // Exactly one field is required because the caller names none: the name is taken from the
    // field's own description.
    if (recordset.Open(database->GetActiveConnection(), sql, CADORecordset::openTable) && !recordset.IsEof() &&
        recordset.GetFieldCount() == 1) {
        CADOFieldInfo info;
        recordset.GetFieldInfo(0, &info);
        written = recordset.GetChunkToFile(info.m_strName, filePath ? filePath : "");
    }
    recordset.Close();
    return written == 1 ? 0 : 1;
}

// Works in three steps: the columns are declared, the records are appended value by value, and the
// column widths are set at the end, when the longest text of each column is known. The recordset
// is read from its current position to the end.
void CLocalData::FillDbRes(CADORecordset& recordset, CBqsDbRes& res) {
    res.Clear();
    const int fields = recordset.GetFieldCount();
    std::vector<std::string> names(static_cast<std::size_t>(fields));
    std::vector<int32_t> widths(static_cast<std::size_t>(fields), 0);
    for (int i = 0; i < fields; ++i) {
        CADOFieldInfo info;
        recordset.GetFieldInfo(i, &info);
        names[static_cast<std::size_t>(i)] = info.m_strName;
        // The type is cut to one byte; 135 and 205, tested below, still fit. The length of 0 is
        // replaced after the last record.
        res.AddField(info.m_strName, info.m_lDefinedSize, 0, static_cast<uint8_t>(info.m_nType & 0xFF));
    }
    // One slot per record.
    res.ReserveRecords(recordset.GetRecordCount());
    for (; !recordset.IsEof(); recordset.MoveNext()) {
        for (int i = 0; i < fields; ++i) {
            const std::string& name = names[static_cast<std::size_t>(i)];
            std::size_t length = 0;  // of the value's text form
            // The type decides both how the value is read and which Append call stores it, so a
            // new case must keep the two in step and set the length.
            switch (res.GetFieldType(i)) {
            case 2: case 3: case 17: case 20: {
                int32_t value = 0;
                recordset.GetFieldValueLong(name, value);
                res.AppendInt(i, value);
                length = IntToStr(value).size();
                break;
            }
            case 11: {
                int32_t value = 0;
                recordset.GetFieldValueInt(name, value);
                // Every non-zero value is stored as 1, so the text form is one character long.
                res.AppendInt(i, value != 0 ? 1 : 0);
                length = 1;
                break;
            }
            case 5: {
                double value = 0.0;
                recordset.GetFieldValue(name, value);
                res.AppendDouble(i, value);
                // Measured with six decimals: 1.5 counts as "1.500000", 8 characters.
                length = fixedText(value).size();
                break;
            }
            case 7: case 135: {
                OleDateTime value = OleDateTime::nullValue();
                recordset.GetFieldValue(name, value);
                res.AppendTime(i, value);
                // The text is made only to be measured: 19 characters for a valid time, 0 for a
                // null one, whose Format is empty.
                length = value.Format("%Y-%m-%d %H-%M-%S").size();
                break;
            }
            case 205:
                // Binary values are not kept; the column holds empty texts.
                res.AppendText(i, std::string());
                break;
            default: {
                std::string value;
                recordset.GetFieldValue(name, value);
                // The length must be taken before the text is moved away in the next step.
                length = TrimInPlace(value);
                res.AppendText(i, std::move(value));
                break;
            }
            }
            int32_t& width = widths[static_cast<std::size_t>(i)];
            width = std::max(width, static_cast<int32_t>(length));
        }
    }
    // A column holding "ab" and "abcde" gets 5; without records every width is 0.
    for (int i = 0; i < fields; ++i) res.SetFiledLength(i, widths[static_cast<std::size_t>(i)]);
    recordset.Close();
}

}  // namespace linkrelay
