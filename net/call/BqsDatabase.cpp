/*
 * Runs queries, statements and file transfers against the server's database, or on a local
 * connection when local mode is on. A remote query leaves its reply in a temporary file, which is
 * unpacked if needed, parsed into the result set, possibly stored in the SQL cache and then
 * deleted. Static settings decide on compression and caching; UpdateServerIsCompressInfo fetches
 * them with a query of its own, so it has to run before they are consulted. Requests mostly answer
 * 0 for success, but the XML readers answer 0 for failure.
 */
#include "net/call/BqsDatabase.h"

#include "collab/common/LoginParamRecord.h"
#include "net/call/BqsDbRes.h"
#include "net/call/BqsServer.h"
#include "net/call/AdoDatabase.h"
#include "net/call/GzHelper.h"
#include "net/call/LocalData.h"
#include "net/call/NetCallMessage.h"
#include "net/call/NetCallTransport.h"
#include "net/call/RowsetXmlReader.h"
#include "net/call/SchemaXmlReader.h"
#include "net/call/SqlCache.h"
#include "platform/os/DecimalText.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"
#include "platform/os/Guid.h"
#include "platform/os/IniFile.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/TextCodec.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

using namespace linkrelay;

namespace {

// Result codes of the database requests.
constexpr int kFailed = 1;
// The status reported success, but the fields behind it could not be read.
constexpr int kBadReply = 2;
// The server answered with another status than success. ExecuteSQL reports that case as kFailed
// instead.
constexpr int kRefused = 3;
// A reply marked as compressed was not gzip or did not unpack.
constexpr int kUnpackFailed = 10;

constexpr const char* kSettingsDb = "PLATDB";
// This text is also part of the cache key, so after a change to it, settings cached under the old
// text are no longer found.
constexpr const char* kSettingsSql =
    "select CI_ServerSetCache,CI_ServerCompress,CI_DefaultSelectCompress,CI_DefaultDisplayCompress,"
    "CI_DefaultDisplayDomain from RkCoMis.dbo.CoD_sys_BaseInfo";

// One record shared by all callers. An empty folder means it has not been set up yet;
// GetTempFilePath and GetTempFileInfo then call Ini.
tagTEMPFILEINFO& TempInfo() {
    static tagTEMPFILEINFO info;
    return info;
}


void RemoveFile(const std::string& gbk) {
    if (gbk.empty()) return;
    std::error_code ec;
    // The error_code form does not throw for a file that is missing or locked, so cleanup can name
    // files that were never written.
    std::filesystem::remove(platform::pathFromGbk(gbk), ec);
}

bool IsRegularFile(const std::string& gbk) {
    std::error_code ec;
    return !gbk.empty() && std::filesystem::is_regular_file(platform::pathFromGbk(gbk), ec);
}

// "C:/tmp" becomes "C:/tmp/", and a folder that already ends in either separator is unchanged. An
// empty folder stays empty, since a lone "/" would point to the root.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// The server and database names keep equal SQL on different databases apart: "srv>PLATDB:select
// 1". A null database name gives "srv>:select 1".
std::string CacheKey(const char* dbName, const std::string& sql) {
    return CBqsServer::GetServerName() + ">" + (dbName ? dbName : "") + ":" + sql;
}

// True when the file starts with the two gzip magic bytes.
bool LooksLikeGzip(const std::string& gbk) {
    std::FILE* file = std::fopen(platform::pathFromGbk(gbk).c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char magic[2] = {};
    const bool ok = std::fread(magic, 1, 2, file) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
    std::fclose(file);
    return ok;
}

// Deletes the files the readers wrote for the binary values of `res`.
void RemoveBinaryFiles(const CBqsDbRes& res) {
    for (int field = 0; field < res.GetFieldCount(); ++field) {
        // 205 is ADO's long binary type. The text of such a cell is the path of the file written
        // for it, not the data.
        if (res.GetFieldType(field) != 205) continue;
        for (int record = 0; record < res.GetRecordCount(); ++record) RemoveFile(res._str(record, field));
    }
}

// What a query request left: the result file (the unpacked one for a
// compressed reply) and the packed file of a compressed reply.
struct QueryFiles {
    std::string result;
    std::string packed;
    void RemoveAll() const {
        RemoveFile(result);
        RemoveFile(packed);
    }
};

// Sends a query request (`msgId`: 200, 210 or 900) and leaves its result in
// a file of the temporary folder: 0, or a result code with no file left.
// `allowCompressed` accepts a "SUCCESS_COMPRESS" reply and unpacks it.
int FetchResultFile(int msgId, const char* dbName, const std::string& sql, bool web, int compress,
                    bool allowCompressed, QueryFiles& files) {
    NetCallExchange x(kDatabaseBuffer, kDatabaseBuffer);
    x.request.SetMsgId(static_cast<uint32_t>(msgId));
    int err = 0;
    x.request.WriteString(dbName, &err);
    x.request.WriteString(sql.c_str(), &err);
    x.request.SetTransferFlag(0);

    const std::string resultFile = CBqsDatabase::GetTempFilePath() + CBqsDatabase::GetTempFileNameA();
    // The file is named before sending because the transfer may write the result straight into it.
    // The 0 marks a file to receive; SendFileRequest passes 1 for a file to send.
    x.reply.SetLocalFile(resultFile.c_str(), 0);
    const std::string& server = CBqsServer::GetServerName();
    const uint32_t port = CBqsServer::GetServerPort();
    const int sent = web ? SendHttp(server, port, x.request, x.reply, compress) : SendTcp(server, port, x.request, x.reply);
    if (sent != 0) {
        // A broken transfer may have left part of the file behind.
        RemoveFile(resultFile);
        return sent;
    }

    std::string status;
    x.reply.ReadStringTo(status);
    // A caller that did not allow compression gets a packed reply treated as a refusal, so it
    // never has to handle one.
    const bool compressed = status == "SUCCESS_COMPRESS" && allowCompressed;
    if (status != "SUCCESS" && !compressed) {
        int32_t code = 0;
        ReadInt32(x.reply, code);
        RemoveFile(resultFile);
        return kRefused;
    }
    int32_t number = 0;
    std::string where;
    // The number is not used, but it has to be read to reach the string behind it.
    if (ReadInt32(x.reply, number) != 0 || x.reply.ReadStringTo(where) != 0) {
        RemoveFile(resultFile);
        return kBadReply;
    }
    // With "MEMORY" the result travels inside the reply and is written out here. With any other
    // value the code takes the result file as already filled by the transfer.
    if (where == "MEMORY") {
        std::FILE* file = std::fopen(platform::pathFromGbk(resultFile).c_str(), "wb");
        if (file == nullptr) return kFailed;
        const int wrote = x.reply.ReadFieldToFile(file);
        // fclose stands first so that it runs whatever the write answered. Its own failure counts
        // as well, because buffered data may reach the disk only at that point.
        if (std::fclose(file) != 0 || wrote == -2) {
            RemoveFile(resultFile);
            return kFailed;
        }
    }
    if (!compressed) {
        files.result = resultFile;
        return 0;
    }
    // The unpacked result goes beside the packed one, named by the last 16
    // characters of its name.
    const std::string name = std::filesystem::path(resultFile).filename().string();
    // A name ending in "0123456789ab.txt" unpacks to exactly those 16 characters. The result lacks
    // the "TempClient_" prefix and so cannot overwrite the packed file it is read from.
    const std::string unpacked = CBqsDatabase::GetTempFilePath() + name.substr(name.size() - 16);
    CGzHelper gz;
    // The magic bytes are checked first, so a file that is not gzip never reaches UncompressFile.
    // Either failure removes both files.
    if (!LooksLikeGzip(resultFile) || gz.UncompressFile(resultFile.c_str(), unpacked.c_str()) != 0) {
        RemoveFile(resultFile);
        RemoveFile(unpacked);
        return kUnpackFailed;
    }
    files.result = unpacked;
    // The packed file is handed over as well, so that the caller can put it in the cache as it
    // came and then delete both.
    files.packed = resultFile;
    return 0;
}

// Runs `run` with the name of the local connection of `dbName`; when
// connections are not caller-managed the connection is opened before (with
// the server's connection string) and closed after.
template <typename Run>
int RunLocal(const char* dbName, Run run) {
    const std::string name = dbName ? dbName : "";
    const bool ownConnection = CBqsServer::IsCareOpenDBConn() == 0;
    if (ownConnection) CBqsServer::OpenLocalDB(name, CBqsServer::GetDBConnString(name));
    const int result = run(name);
    if (ownConnection) CBqsServer::CloseLocalDB(name);
    return result;
}

std::string TempFolderText() {
    // The system's temporary folder is used only when there is no private one. The path is
    // converted because the file names in this code are GBK text.
    std::filesystem::path folder = platform::privateTempFolder();
    if (folder.empty()) folder = std::filesystem::temp_directory_path();
    return WithSeparator(platform::utf8ToGbk(folder.string()));
}

}  // namespace

void CBqsDatabase::Ini() { SetTempFileInfo(TempInfo(), TempFolderText(), "rkcd", "tmp"); }

void CBqsDatabase::SetFileTempInfo(const char* folder, const char* name, const char* extension) {
    SetTempFileInfo(TempInfo(), folder ? folder : "", name ? name : "", extension ? extension : "");
}

void CBqsDatabase::SetFileTempInfo(const char* folder) {
    tagTEMPFILEINFO& info = TempInfo();
    // Name and extension are copied into strings first, because SetTempFileInfo writes to the same
    // record they come from.
    SetTempFileInfo(info, folder ? folder : "", std::string(info.szName), std::string(info.szExt));
}

std::string CBqsDatabase::GetTempFilePath() {
    if (TempInfo().szFolder[0] == '\0') Ini();
    return WithSeparator(TempInfo().szFolder);
}

// Answers a copy, so a later SetFileTempInfo does not change the names under a reader that is
// already working with it.
tagTEMPFILEINFO CBqsDatabase::GetTempFileInfo() {
    if (TempInfo().szFolder[0] == '\0') Ini();
    return TempInfo();
}

std::string CBqsDatabase::GetTempFileNameA() {
    std::string guid;
    try {
        guid = platform::newGuidText();
    } catch (...) {
        guid.clear();
    }
    return "TempClient_" + guid + ".txt";
}

// 0 means failure, the reverse of the request methods. Null arguments and exceptions end as 0 too,
// so callers need only the one test.
int CBqsDatabase::ReadFromXmlFile(const char* path, CBqsDbRes* res, const tagTEMPFILEINFO& info) {
    if (path == nullptr || res == nullptr) return 0;
    try {
        CRowsetXmlReader reader;
        return reader.Read(path, res, &info);
    } catch (...) {
        return 0;
    }
}

// Same contract as ReadFromXmlFile, but for the schema form of the XML, which the callers here
// expect from web servers.
int CBqsDatabase::ReadFromXmlFile2(const char* path, CBqsDbRes* res, const tagTEMPFILEINFO& info) {
    if (path == nullptr || res == nullptr) return 0;
    try {
        CSchemaXmlReader reader;
        return reader.Read(path, res, &info);
    } catch (...) {
        return 0;
    }
}

int CBqsDatabase::SelectSQL(const std::string* sql, CBqsDbRes* res, const char* dbName, int useCache) {
    return QueryCommon(sql, res, dbName, useCache, false);
}

int CBqsDatabase::ExecuteSP(const std::string* sql, CBqsDbRes* res, const char* dbName, int useCache) {
    return QueryCommon(sql, res, dbName, useCache, true);
}

// The common path of SelectSQL and ExecuteSP. `procedure` selects the message, the local call,
// whether the settings are refreshed over TCP, and the form in which a packed result is cached.
int CBqsDatabase::QueryCommon(const std::string* sql, CBqsDbRes* res, const char* dbName, int useCache,
                              bool procedure) {
    try {
        const bool web = IsWebType(CBqsServer::GetStoredServerType());
        // The settings are refreshed first because the cache and message choices below depend on
        // them. A failed refresh does not stop the query. A procedure over TCP skips this step and
        // works with what earlier calls left.
        if (!procedure || web) UpdateServerIsCompressInfo();
        if (CBqsServer::IsUseLocalDB()) {
            return RunLocal(dbName, [&](const std::string& name) {
                return procedure ? LocalData().ExecuteSP(sql, res, name) : LocalData().SelectSQL(sql, res, name);
            });
        }
        if (sql == nullptr || sql->empty() || res == nullptr) return kFailed;

        const std::string key = CacheKey(dbName, *sql);
        QueryFiles files;
        // IsCanUseOffCache is asked before `useCache` and may put the cache into state 2 even when
        // this query does not want the cache. In that case the request still goes to the server.
        if (IsCanUseOffCache(1) && useCache) {
            files.result = CSqlCache::Instance().Lookup(key, 0);
            // Offline there is no second source, so a query that was never cached fails here.
            if (files.result.empty()) return kFailed;
        } else {
            // A plain select over TCP uses 210 when compression is on and 200 otherwise. The same
            // select to a web server stays at 200, where the compress argument of the HTTP send
            // carries the wish instead.
            const int msgId = procedure ? 900 : (IsCanUseCompressMode() && !web ? 210 : 200);
            const int fetched = FetchResultFile(msgId, dbName, *sql, web, GetServerIsCompressMode(), true, files);
            if (fetched != 0) return fetched;
        }

        const tagTEMPFILEINFO info = GetTempFileInfo();
        const int read = web ? ReadFromXmlFile2(files.result.c_str(), res, info)
                             : ReadFromXmlFile(files.result.c_str(), res, info);
        if (read == 0) {
            files.RemoveAll();
            return kFailed;
        }
        // Stored only when the server permits caching, the caller asked for it and the cache is in
        // state 0. An offline lookup happens in state 1 or 2, so its answer is not stored a second
        // time.
        if (GetServerIsSetCatche() && useCache && CSqlCache::Instance().GetState() == 0) {
            // A packed select is stored as it came, with 0 as the last argument; plain XML goes
            // with 1. A procedure's result is stored unpacked even when it arrived packed, so the
            // flag has to match the file chosen.
            if (!procedure && !files.packed.empty()) {
                CSqlCache::Instance().Store(key, files.packed, 0);
            } else {
                CSqlCache::Instance().Store(key, files.result, 1);
            }
        }
        // After an offline lookup this deletes the copy that the cache made for this call, not the
        // cached entry.
        files.RemoveAll();
        return 0;
    } catch (...) {
        return kFailed;
    }
}

int CBqsDatabase::ExecuteSQL(const std::string* sql, const char* dbName) {
    try {
        if (CBqsServer::IsUseLocalDB()) {
            return RunLocal(dbName, [&](const std::string& name) { return LocalData().ExecuteSQL(sql, name); });
        }
        if (sql == nullptr || sql->empty()) return kFailed;
        // A statement cannot be answered from the cache, so it fails while the offline cache is in
        // use instead of being sent.
        if (IsCanUseOffCache(1)) return kFailed;
        NetCallExchange x(kDatabaseBuffer, kDatabaseBuffer);
        x.request.SetMsgId(300);
        int err = 0;
        x.request.WriteString(dbName, &err);
        x.request.WriteString(sql->c_str(), &err);
        x.request.SetTransferFlag(0);
        const bool web = IsWebType(CBqsServer::GetStoredServerType());
        const std::string& server = CBqsServer::GetServerName();
        const uint32_t port = CBqsServer::GetServerPort();
        // Compression is 0 because only a status string is read back.
        const int sent = web ? SendHttp(server, port, x.request, x.reply, 0) : SendTcp(server, port, x.request, x.reply);
        if (sent != 0) return sent;
        std::string status;
        x.reply.ReadStringTo(status);
        return status == "SUCCESS" ? 0 : kFailed;
    } catch (...) {
        return kFailed;
    }
}

// Success is the server's second number plus 100, so 3 comes back as 103. Here 0 means the server
// did not report success, and -1 that local mode does not support the call. Callers must not test
// this result for 0 as they do with ExecuteSQL.
int CBqsDatabase::ExecuteMultiSQL(const std::vector<std::string>* sqls, const char* dbName) {
    try {
        if (CBqsServer::IsUseLocalDB()) return -1;
        NetCallExchange x(kDatabaseBuffer, kDatabaseBuffer);
        x.request.SetMsgId(310);
        int err = 0;
        x.request.WriteString(dbName, &err);
        const std::size_t count = sqls ? sqls->size() : 0;
        // The count goes ahead of the statements to tell how many strings follow. A null vector is
        // sent as 0.
        WriteInt32(x.request, static_cast<int32_t>(count), &err);
        for (std::size_t i = 0; i < count; ++i) x.request.WriteString((*sqls)[i].c_str(), &err);
        x.request.SetTransferFlag(0);
        // Goes over TCP whatever the server type, unlike ExecuteSQL.
        const int sent = SendTcp(CBqsServer::GetServerName(), CBqsServer::GetServerPort(), x.request, x.reply);
        if (sent != 0) return sent;
        std::string status;
        x.reply.ReadStringTo(status);
        if (status != "SUCCESS") return 0;
        int32_t first = 0, second = 0;
        if (ReadInt32(x.reply, first) != 0 || ReadInt32(x.reply, second) != 0) return kBadReply;
        return second + 100;
    } catch (...) {
        return kFailed;
    }
}

// Shared by the two uploads: message 400 sends three strings before the file, message 600 four.
// The strings are written in the order given, so the order in `fields` is part of the protocol.
int CBqsDatabase::SendFileRequest(int msgId, const std::vector<std::string>& fields, const char* filePath) {
    // Checked before anything is sent, so a missing file or a folder costs no request.
    if (filePath == nullptr || !IsRegularFile(filePath)) return kFailed;
    const std::string path(filePath);
    // Either separator ends the folder part: "C:\a\b.txt" is sent under the name "b.txt", and a
    // path without one is used whole.
    const std::size_t cut = path.find_last_of("\\/");
    // The header's name field holds 255 bytes; a longer name is cut between characters.
    const std::string bareName = platform::cutGbk(cut == std::string::npos ? path : path.substr(cut + 1), 255);

    NetCallExchange x(kDatabaseBuffer, kDatabaseBuffer);
    x.request.SetMsgId(static_cast<uint32_t>(msgId));
    int err = 0;
    for (const std::string& field : fields) x.request.WriteString(field.c_str(), &err);
    x.request.SetName(bareName.c_str());
    x.request.SetLocalFile(filePath, 1);
    x.request.SetTransferFlag(0);
    const int sent = SendTcp(CBqsServer::GetServerName(), CBqsServer::GetServerPort(), x.request, x.reply);
    if (sent != 0) return sent;
    // A server that refused the file must not pass for success; a reply
    // without any field is taken as the transfer's success.
    std::string status;
    if (x.reply.ReadStringTo(status) != 0) return 0;
    return status == "SUCCESS" ? 0 : kRefused;
}

int CBqsDatabase::UpdateFileToDB(const char* sql, const char* fieldName, const char* filePath, const char* dbName) {
    try {
        if (CBqsServer::IsUseLocalDB()) {
            return RunLocal(dbName, [&](const std::string& name) {
                return LocalData().UpdateFileToDB(sql, fieldName, filePath, name);
            });
        }
        // Null arguments become empty strings, which keeps the number and order of the fields
        // fixed and avoids building a std::string from null.
        return SendFileRequest(400, {dbName ? dbName : "", sql ? sql : "", fieldName ? fieldName : ""}, filePath);
    } catch (...) {
        return kFailed;
    }
}

int CBqsDatabase::InsertFileToDB(const char* text1, const char* text2, const char* text3, const char* filePath,
                                 const char* dbName) {
    try {
        if (CBqsServer::IsUseLocalDB()) return -1;
        return SendFileRequest(600, {dbName ? dbName : "", text1 ? text1 : "", text2 ? text2 : "", text3 ? text3 : ""},
                               filePath);
    } catch (...) {
        return kFailed;
    }
}

int CBqsDatabase::DownloadFileFromDB(const char* sql, const char* targetPath, const char* dbName) {
    try {
        const bool web = IsWebType(CBqsServer::GetStoredServerType());
        if (CBqsServer::IsUseLocalDB()) {
            return RunLocal(dbName, [&](const std::string& name) {
                return LocalData().DownloadFileFromDB(sql, targetPath, name);
            });
        }
        if (sql == nullptr || targetPath == nullptr || targetPath[0] == '\0') return kFailed;
        const std::string key = CacheKey(dbName, sql);
        // Read once, so the choice between lookup and request and the later store go by the same
        // state, even if it changes during the transfer.
        const int state = CSqlCache::Instance().GetState();
        QueryFiles files;
        if (state == 2) {
            files.result = CSqlCache::Instance().Lookup(key, 0);
            if (files.result.empty()) return kFailed;
        } else {
            // Asks without compression and does not accept a packed reply, so files.packed stays
            // empty and the result can be converted directly.
            const int fetched = FetchResultFile(200, dbName, sql, web, 0, false, files);
            if (fetched != 0) return fetched;
        }
        const int converted = web ? ReadFromXmlFileReturnFile2(files.result.c_str(), targetPath)
                                  : ReadFromXmlFileReturnFile(files.result.c_str(), targetPath);
        if (converted == 0) {
            files.RemoveAll();
            return kFailed;
        }
        if (state == 1) CSqlCache::Instance().Store(key, files.result, 1);
        // The copy the cache made for this call is ours to delete as well.
        files.RemoveAll();
        return 0;
    } catch (...) {
        return kFailed;
    }
}

int CBqsDatabase::ReadFromXmlFileReturnFile(const char* xmlPath, const char* targetPath) {
    if (xmlPath == nullptr || targetPath == nullptr) return 0;
    CADORecordset recordset;
    if (recordset.OpenFromFile(xmlPath) == 0) return 0;
    CADOFieldInfo info;
    int result = 0;
    // Only a result of exactly one record with one long binary field can become a file. A select
    // of two columns or two rows answers 0 and writes nothing.
    if (recordset.GetFieldCount() == 1 && recordset.GetRecordCount() == 1 && recordset.GetFieldInfo(0, &info) &&
        info.m_nType == 205) {
        recordset.MoveFirst();
        // The field's name, filled in by GetFieldInfo above, selects the value to write.
        result = recordset.GetChunkToFile(info.m_strName, targetPath);
    }
    recordset.Close();
    return result;
}

// The schema reader writes binary values to files named from a tagTEMPFILEINFO. The target path is
// therefore split into folder, name and extension, and the reader's own output becomes the target
// file.
int CBqsDatabase::ReadFromXmlFileReturnFile2(const char* xmlPath, const char* targetPath) {
    if (xmlPath == nullptr || targetPath == nullptr) return 0;
    // The schema reader does not report a binary value it could not write:
    // a target the user made read-only fails the conversion here.
    if (platform::isReadOnlyFile(platform::pathFromGbk(targetPath))) return 0;
    const std::string path(targetPath);
    std::string folder, name, extension;
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("\\/");
    // A dot before the last separator belongs to a folder. "C:\v1.2\data" has no extension, so the
    // whole path goes in as the name.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        name = path;
    } else {
        // "C:\out\a.b.txt" splits into "C:\out\", "a.b" and "txt"; the folder keeps its separator
        // and the extension loses its dot.
        const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        folder = path.substr(0, nameStart);
        name = path.substr(nameStart, dot - nameStart);
        extension = path.substr(dot + 1);
    }
    tagTEMPFILEINFO info;
    SetTempFileInfo(info, folder, name, extension);
    // The result set is only needed to run the reader; the file it writes is the outcome.
    CBqsDbRes res;
    return ReadFromXmlFile2(xmlPath, &res, info) != 0 ? 1 : 0;
}

int CBqsDatabase::UpdateServerIsCompressInfo() {
    if (m_NeedUpdateCompressState == 0) return 0;
    // Cleared before the query, so a failed attempt is not repeated by each following select.
    // SetNeedUpdateCompressState or ResetSettings allows the next one.
    m_NeedUpdateCompressState = 0;
    // These four fall back to 0, so a failure below leaves them off. m_bServerSetCache is left out
    // and keeps its last value, because IsCanUseOffCache needs it when the server cannot be
    // reached.
    m_ServerIsCompress = 0;
    m_DefaultSelectCompress = 0;
    m_DefaultDisplayCompress = 0;
    m_DefaultDisplayDomain = 0;
    if (CBqsServer::IsUseLocalDB()) {
        // The query runs on the local connection; the settings stay 0.
        const std::string sql = kSettingsSql;
        CBqsDbRes scratch;
        return RunLocal(kSettingsDb, [&](const std::string& name) { return LocalData().SelectSQL(&sql, &scratch, name); });
    }

    const bool web = IsWebType(CBqsServer::GetStoredServerType());
    const std::string key = CacheKey(kSettingsDb, kSettingsSql);
    QueryFiles files;
    // Passes 0 to skip the check of the server's cache setting, since that setting is among the
    // values this query is about to fetch.
    if (IsCanUseOffCache(0)) {
        files.result = CSqlCache::Instance().Lookup(key, 0);
        if (files.result.empty()) return kFailed;
    } else {
        // Sent as a plain 200 without compression, because whether the server compresses is not
        // known until this answer has been read.
        const int fetched = FetchResultFile(200, kSettingsDb, kSettingsSql, web, 0, false, files);
        if (fetched != 0) return fetched;
    }
    CBqsDbRes res;
    const tagTEMPFILEINFO info = GetTempFileInfo();
    const int read = web ? ReadFromXmlFile2(files.result.c_str(), &res, info)
                         : ReadFromXmlFile(files.result.c_str(), &res, info);
    if (read == 0) {
        files.RemoveAll();
        return kFailed;
    }
    // Stored whatever m_bServerSetCache says, so that a later offline start can still find the
    // settings.
    if (CSqlCache::Instance().GetState() == 0) CSqlCache::Instance().Store(key, files.result, 1);
    files.RemoveAll();

    if (res.GetRecordCount() > 0) {
        // Can only switch a setting on: "1" sets it, while "0", "2" or an empty value leaves the 0
        // from above.
        auto on = [&res](const char* column, int& member) {
            const std::string value = res[column];
            if (!value.empty() && platform::readDecimalInt(value) == 1) member = 1;
        };
        const std::string cache = res["CI_ServerSetCache"];
        // Needs an explicit 0, because this member was not cleared above. An empty value keeps the
        // earlier setting.
        if (!cache.empty()) m_bServerSetCache = platform::readDecimalInt(cache) == 1 ? 1 : 0;
        on("CI_ServerCompress", m_ServerIsCompress);
        on("CI_DefaultSelectCompress", m_DefaultSelectCompress);
        on("CI_DefaultDisplayCompress", m_DefaultDisplayCompress);
        on("CI_DefaultDisplayDomain", m_DefaultDisplayDomain);
    }
    RemoveBinaryFiles(res);
    return 0;
}

// The server's switch comes first: without it the answer is 0. Then, if m_DefaultDisplayCompress
// is set, the choice in the stored login record decides; otherwise m_DefaultSelectCompress does.
int CBqsDatabase::IsCanUseCompressMode() {
    if (m_ServerIsCompress == 0) return 0;
    if (m_DefaultDisplayCompress != 0) {
        LoginParamRecord record;
        FillRandomBytes(record, 4);
        LoadLoginRecord(record);
        return record.GetCompressedResults() != 0 ? 1 : 0;
    }
    return m_DefaultSelectCompress != 0 ? 1 : 0;
}

// Not a pure question: finding the network bad moves the cache to state 2, which later calls see.
// Web servers get 0 before anything else is looked at, and `checkServer` adds the condition that
// the server permits caching.
int CBqsDatabase::IsCanUseOffCache(int checkServer) {
    if (IsWebType(CBqsServer::GetStoredServerType())) return 0;
    if (checkServer != 0 && m_bServerSetCache == 0) return 0;
    CSqlCache& cache = CSqlCache::Instance();
    // State 1 answers yes without testing the network.
    if (cache.GetState() == 1) return 1;
    if (CBqsServer::GetIsNetworkBad(0) == 1) {
        cache.SetState(2);
        return 1;
    }
    return 0;
}

// Only marks the settings as outdated; the old values stay in use until the next
// UpdateServerIsCompressInfo.
void CBqsDatabase::SetNeedUpdateCompressState() { m_NeedUpdateCompressState = 1; }

int CBqsDatabase::GetServerIsCompressMode() { return m_ServerIsCompress; }

int CBqsDatabase::GetDefaultSelectCompress() { return m_DefaultSelectCompress; }

int CBqsDatabase::GetDefaultDisplayCompress() { return m_DefaultDisplayCompress; }

int CBqsDatabase::GetServerIsSetCatche() { return m_bServerSetCache; }

int CBqsDatabase::GetDefaultDisplayDomain() {
    // Without a server name and port there is no server whose setting could apply, so the login
    // ini file decides instead.
    if (!CBqsServer::GetServerName().empty() && CBqsServer::GetServerPort() != 0) return m_DefaultDisplayDomain;
    std::string value;
    try {
        value = platform::iniGetString("ServerInfo", "UseAD", "-1", ModuleFolder() / "RkLogIn.ini");
    } catch (...) {
        value = "-1";
    }
    // "-1" stands for off and is also the answer when reading the file throws; any other text
    // gives 1.
    return value != "-1" ? 1 : 0;
}

// Unlike a refresh, this clears m_bServerSetCache too, so nothing learned from one server carries
// over to the next.
void CBqsDatabase::ResetSettings() {
    m_NeedUpdateCompressState = 1;
    m_ServerIsCompress = 0;
    m_DefaultSelectCompress = 0;
    m_DefaultDisplayCompress = 0;
    m_DefaultDisplayDomain = 0;
    m_bServerSetCache = 0;
}
