#pragma once

#include "cloud/schema/RkSnRecords.h"
#include "cloud/tableset/TableSet.h"

#include <cstdint>
#include <memory>
#include <string>

class CDlgProgress;

// The base of the model transfers: the project and model a transfer works
// on, a modeless progress window with one-line step texts, file ids compared
// with stored file rows, and the synchronisation of a local database file
// (a publish package's "main.db") with the cloud database. Texts are GBK.
// User-interface thread only.
class CModelDataMgr {
public:
    // The name of the synchronisation client's file in the library's folder.
    static std::string SyncAgentFileName();

    CModelDataMgr();
    virtual ~CModelDataMgr();
    CModelDataMgr(const CModelDataMgr&) = delete;
    CModelDataMgr& operator=(const CModelDataMgr&) = delete;

    // Shows a fresh progress window (`show` not 0) or closes the one shown.
    void ShowProgress(int32_t show);
    // Sets the window's upper line.
    void SetProgressTitle(const std::string& text);
    // Step `index` (from 0) of `total`: at step 0 the bar's range becomes
    // 1..total and the lower line the text; then the lower line reads
    // "<text> <index+1>/<total>" and the bar stands at index+1. A window the
    // user closed is shown again. Nothing without a window or for total 0.
    void ProgressStep(const std::string& text, int32_t total, int32_t index);

    // The file id of the local file; "" when it has none.
    std::string GetFileCrcText(const std::string& localPath);
    // 1 when the local file's id (left in `crcText`) equals the row's
    // FileCrcCode exactly, else 0.
    int32_t IsSameFileCrc(const std::string& localPath, const RkSn_Model_FilesRec& row, std::string& crcText);

    // Brings the local database file `dbPath` to the cloud database's tables
    // and version when the versions differ by more than 0.0001: the
    // synchronisation client, handed `iniPath`, does the work, then the
    // server's version row is copied into the file. 1 when the file is up to
    // date afterwards or no synchronisation was needed or possible (no server
    // known, a file missing, versions unreadable); 0 after the message
    // "同步数据库失败！" (the client failed or is missing) or
    // "设置数据库版本信息失败！" (the version row could not be copied).
    int32_t SyncDatabase(const std::string& dbPath, const std::string& iniPath);
    int32_t NeedsSync(const std::string& dbPath, const std::string& iniPath);
    // The server's version (1.0 when unread) and the local one (0.0 without
    // a version row): 1 when read, 0 when the file cannot be opened or the
    // server's row cannot be read.
    int32_t ReadDbVersions(const std::string& dbPath, double& serverVersion, double& localVersion);
    // Calls the synchronisation client's "_SyncDBFromServer" with the three
    // texts (each at most 255 bytes), the server and the port: 1 when it
    // reports success; 0 when it fails (after "SyncDBServerToLoacal
    // dll调用失败!"), is missing or lacks the function.
    int32_t CallSyncAgent(const std::string& iniPath, const std::string& dbPath, const std::string& key);
    // Replaces the local file's version rows by the server's version row: 1 or 0.
    int32_t CopyServerVersion(const std::string& dbPath);

    std::string m_strProjectId;
    std::string m_strModelID;
    int32_t m_bShowProgress = 1;
    std::unique_ptr<CDlgProgress> m_pProgressDlg;
    CTableSet m_IdSet;
};
