#pragma once

#include "net/call/LinkrelayExport.h"
#include "net/call/TempFileInfo.h"

#include <string>
#include <vector>

class CBqsDbRes;

// Runs SQL on the collaboration server for the collaboration libraries: each
// call is one database request over the transport the server's type selects
// (TCP or HTTP), with query results travelling as recordset files in the
// private temporary folder that are read into the caller's result set and
// deleted. Results may arrive gzip-compressed and may be kept in, or served
// from, the offline result cache. The statement text is the caller's and is
// sent unchanged. Nothing throws; results:
//   0 success; the transport's non-zero result when it failed; 1 empty
//   statement, offline without a cached result, or a result that cannot be
//   read; 2 a reply whose fields cannot be read; 3 the server refused;
//   10 a compressed result that cannot be unpacked.
// With the local-database switch on (CBqsServer::UseLocalDB) the statements
// run on the named local database connections instead (0 success, 1
// failure); when connections are not caller-managed (CBqsServer::
// CareOpenDBConn(0)) each operation first asks the server for the
// database's connection string (message 710), opens the connection and
// closes it after. ExecuteMultiSQL and InsertFileToDB give -1 in that mode.
class LINKRELAY_API CBqsDatabase {
public:
    // Fills `res` with the result of the query `sql` on database `dbName`;
    // `useCache` allows the offline result cache.
    static int SelectSQL(const std::string* sql, CBqsDbRes* res, const char* dbName, int useCache);
    // As SelectSQL for a stored procedure (message 900, never compressed over TCP).
    static int ExecuteSP(const std::string* sql, CBqsDbRes* res, const char* dbName, int useCache);
    // Runs a statement without result: 0, 1 refused or offline, or the transport's result.
    static int ExecuteSQL(const std::string* sql, const char* dbName);
    // Runs a batch over TCP: 100 + the server's count on success, 0 when the
    // server refused, 2 an unreadable reply, -1 in local mode, or the
    // transport's result.
    static int ExecuteMultiSQL(const std::vector<std::string>* sqls, const char* dbName);
    // Sends the file at `filePath` into the field `fieldName` of the rows
    // `sql` selects: 0, 1 empty path or missing file, 3 the server refused,
    // or the transport's result.
    static int UpdateFileToDB(const char* sql, const char* fieldName, const char* filePath, const char* dbName);
    // Sends a file with three server-defined texts (message 600): as
    // UpdateFileToDB; -1 in local mode.
    static int InsertFileToDB(const char* text1, const char* text2, const char* text3, const char* filePath,
                              const char* dbName);
    // Writes the binary value of a one-field, one-record query result to
    // `targetPath`: 0, or a result code as SelectSQL.
    static int DownloadFileFromDB(const char* sql, const char* targetPath, const char* dbName);

    // Sets the default temporary-file information: the private temporary
    // folder, "rkcd", "tmp".
    static void Ini();
    // Replaces the temporary-file information (all three, or the folder only).
    static void SetFileTempInfo(const char* folder, const char* name, const char* extension);
    static void SetFileTempInfo(const char* folder);
    // The temporary folder and a copy of the whole information.
    static std::string GetTempFilePath();
    static tagTEMPFILEINFO GetTempFileInfo();
    // A new result-file name: "TempClient_" + GUID text + ".txt".
    static std::string GetTempFileNameA();

    // Fill `res` from a recordset file in the rowset form (ReadFromXmlFile)
    // or the schema form (ReadFromXmlFile2); non-zero on success.
    static int ReadFromXmlFile(const char* path, CBqsDbRes* res, const tagTEMPFILEINFO& info);
    static int ReadFromXmlFile2(const char* path, CBqsDbRes* res, const tagTEMPFILEINFO& info);

    // The server settings, as the last settings read left them (0 before).
    static void SetNeedUpdateCompressState();
    static int GetServerIsCompressMode();
    static int GetDefaultSelectCompress();
    static int GetDefaultDisplayCompress();
    static int GetServerIsSetCatche();
    // The domain choice: the server's setting once a server is stored, else
    // key UseAD of "RkLogIn.ini" in the module folder (any value but "-1" gives 1).
    static int GetDefaultDisplayDomain();

    // Back to the state of a fresh load (settings due, all 0), for tests and
    // a host that starts over.
    static void ResetSettings();

private:
    static int QueryCommon(const std::string* sql, CBqsDbRes* res, const char* dbName, int useCache, bool procedure);
    static int UpdateServerIsCompressInfo();
    static int IsCanUseCompressMode();
    static int IsCanUseOffCache(int checkServer);
    static int ReadFromXmlFileReturnFile(const char* xmlPath, const char* targetPath);
    static int ReadFromXmlFileReturnFile2(const char* xmlPath, const char* targetPath);
    static int SendFileRequest(int msgId, const std::vector<std::string>& fields, const char* filePath);

    static inline int m_NeedUpdateCompressState = 1;
    static inline int m_ServerIsCompress = 0;
    static inline int m_DefaultSelectCompress = 0;
    static inline int m_DefaultDisplayCompress = 0;
    static inline int m_DefaultDisplayDomain = 0;
    static inline int m_bServerSetCache = 0;
};
