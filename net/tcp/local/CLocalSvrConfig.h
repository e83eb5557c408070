#pragma once

#include "net/tcp/SockrelayExport.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

class CMsgContent;

namespace platform {
class DynamicLibrary;
}

// A function of a server library: it reads the request, fills the reply and
// answers a status that the local dispatch hands back to the caller. Server
// libraries export their functions under the names their function files give,
// with C linkage.
using LocalServerFunc = int32_t (*)(CMsgContent& request, CMsgContent& reply);

// One function of a server library, as its function file names it.
struct SOCKRELAY_API CSvrFuncInfo {
    int32_t FuncID = -1;
    LocalServerFunc FuncAddr = nullptr;  // null until resolved and after unloading
    std::string FuncName;
    std::string LibPath;
};

// One server library of the list: the ids it answers and its functions.
struct SOCKRELAY_API CSvrDllInfo {
    CSvrDllInfo();
    ~CSvrDllInfo();
    CSvrDllInfo(const CSvrDllInfo&) = delete;
    CSvrDllInfo& operator=(const CSvrDllInfo&) = delete;

    int32_t BeginFuncID = -1;
    int32_t EndFuncID = -1;
    std::string LibName;  // as written in the list
    std::string LibPath;  // root folder + LibName
    std::vector<CSvrFuncInfo> Funcs;
    std::unique_ptr<platform::DynamicLibrary> Module;  // null until loaded
};

// The server libraries of the list, in list order (earlier reads first).
struct SOCKRELAY_API CSvrDllList {
    std::string RootDir;
    std::vector<std::unique_ptr<CSvrDllInfo>> Dlls;
};

// One directory of a file sub-store: ids up to EndID (-1: no upper bound).
struct SOCKRELAY_API CStoreDir {
    std::string Folder;
    int32_t EndID = -1;
};

// One sub-store of the file store, named "FileStore_<name as written>".
struct SOCKRELAY_API CFileSubStore {
    std::string Name;
    std::vector<CStoreDir> Dirs;
};

// What FindFunc answers for a message id.
struct SOCKRELAY_API CFoundFunc {
    LocalServerFunc FuncAddr = nullptr;
    std::string LibPath;
    std::string LibName;
    std::string FuncName;
};

// The settings of the in-process local server: its folders, the server
// libraries that answer message ids and the file store that keeps files by
// id. Texts are GBK, as the settings files hold them; folders end with a
// separator.
//
// The settings record of the process is LocalSvrConfig(); tests build their
// own records over folders of their own. Init and Fini take the record's lock
// for writing; lookups (and the local dispatch around a server function) hold
// it for reading, so libraries are never unloaded under a running call.
class SOCKRELAY_API CLocalSvrConfig {
public:
    static constexpr std::size_t kFolderBytes = 500;
    static constexpr std::size_t kServerNameBytes = 49;
    static constexpr std::size_t kIpChars = 14;
    static constexpr std::size_t kConnectionChars = 499;
    static constexpr int kMaxStoreDirs = 99;
    static constexpr int kMaxSubStores = 99;

    // Builds the record with its defaults over the folder of `programPath`
    // (the running program's full path, GBK: its first 481 bytes, cut after
    // the last separator) and reads the settings file there.
    explicit CLocalSvrConfig(const std::string& programPath);
    ~CLocalSvrConfig();
    CLocalSvrConfig(const CLocalSvrConfig&) = delete;
    CLocalSvrConfig& operator=(const CLocalSvrConfig&) = delete;

    // Root folder := the first 498 bytes of `folder`, then the separator
    // rule. Null: state -1 and -1; else 0.
    int SetRootDir(const char* folder);

    // Reads [ServerInfo] and [DbInfo] of the settings file: -1 without
    // reading when the state is already -1, else 0 (the state may turn -1).
    int ReadServerInfo();

    // The three steps of LOCAL_NetworkTransInit, in order.
    void ReadSvrDllList();
    void LoadSvrDlls();
    void ReadFileStores();
    // The step of LOCAL_NetworkTransFini: every function unresolved, every
    // library unloaded; the entries stay.
    void UnloadSvrDlls();

    // The first entry whose range holds `funcId` and that resolved a
    // function of that id: true and `found` filled; false and `found` untouched.
    bool FindFunc(int32_t funcId, CFoundFunc& found) const;

    // The folder of stored file `fileId` of sub-store `subStore`, empty when
    // no directory holds it.
    std::string FindDir(const std::string& subStore, int32_t fileId) const;

    // The record's lock: shared by dispatch and lookups, exclusive for Init and Fini.
    std::shared_mutex& Lock() const { return m_lock; }

    int32_t GetState() const { return m_state; }
    const std::string& GetRootDir() const { return m_rootDir; }
    const std::string& GetServerName() const { return m_serverName; }
    const std::string& GetOutputDir() const { return m_outputDir; }
    const std::string& GetLogDir() const { return m_logDir; }
    const std::string& GetSetupDir() const { return m_setupDir; }
    const std::string& GetIniFile() const { return m_iniFile; }
    const std::string& GetIP() const { return m_ip; }
    uint16_t GetPort() const { return m_port; }
    const std::string& GetConnectionString() const { return m_connectionString; }
    const CSvrDllList& GetDllList() const { return m_dllList; }
    const std::vector<CFileSubStore>& GetFileStore() const { return m_fileStore; }

    // Appends the separator that occurs last in `folder` when it ends in
    // neither '\' nor '/'; a text without separator stays as it is.
    static std::string ApplySeparatorRule(std::string folder);

    // Parses one "Dir%d" value: folder[*EndID=n]. False when it is dropped.
    static bool ParseStoreDir(const std::string& value, CStoreDir& dir);

private:
    void ReadFunctionFile(CSvrDllInfo& dll);

    mutable std::shared_mutex m_lock;
    int32_t m_state = 0;
    std::string m_rootDir;
    std::string m_serverName;
    std::string m_outputDir;
    std::string m_logDir;
    std::string m_setupDir;
    std::string m_iniFile;
    std::string m_ip;
    uint16_t m_port = 0;
    std::string m_connectionString;
    CSvrDllList m_dllList;
    std::vector<CFileSubStore> m_fileStore;
};

// The settings record of the library, created on first use (the library's
// start uses it first) over the running program's folder.
SOCKRELAY_API CLocalSvrConfig& LocalSvrConfig();
