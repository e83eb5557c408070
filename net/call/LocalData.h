#pragma once

// The named local database connections of the local database mode (not
// exported; reached through CBqsServer::OpenLocalDB and CloseLocalDB and the
// local branches of CBqsDatabase). Names compare without regard to ASCII
// case; entries keep the order they were added in and the connection string
// they were created with. The data operations answer 0 for success and 1
// for every failure, as CBqsDatabase does. Operations are serialised.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CADODatabase;
class CADORecordset;
class CBqsDbRes;

namespace linkrelay {

class CLocalData {
public:
    CLocalData() = default;
    virtual ~CLocalData();
    CLocalData(const CLocalData&) = delete;
    CLocalData& operator=(const CLocalData&) = delete;

    // Opens (or reopens, with the string it was created with) the named
    // connection: 1 open, 0 not. A name seen first is registered even when
    // its open fails.
    int OpenLocalDB(const std::string& name, const std::string& connectionString);
    // Closes and removes the named entry: 1, or 0 for an unknown name.
    int CloseLocalDB(const std::string& name);

    // A query (recordset mode 2) or a stored procedure (mode 3) into `res`.
    int SelectSQL(const std::string* sql, CBqsDbRes* res, const std::string& name);
    int ExecuteSP(const std::string* sql, CBqsDbRes* res, const std::string& name);
    // A statement without records.
    int ExecuteSQL(const std::string* sql, const std::string& name);
    // The file's content into the named field of the statement's first record.
    int UpdateFileToDB(const char* sql, const char* fieldName, const char* filePath, const std::string& name);
    // The one binary field of the statement's first record into the file.
    int DownloadFileFromDB(const char* sql, const char* filePath, const std::string& name);

    // Copies an open recordset into `res` (replacing whatever it held) and
    // closes the recordset.
    static void FillDbRes(CADORecordset& recordset, CBqsDbRes& res);

private:
    struct Entry;
    Entry* Find(const std::string& name);
    // The entry's open connection, or null.
    CADODatabase* OpenConnection(const std::string& name);
    int Query(const std::string* sql, CBqsDbRes* res, const std::string& name, int mode);

    std::mutex m_lock;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

// The library's one pool.
CLocalData& LocalData();

}  // namespace linkrelay
