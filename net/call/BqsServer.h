#pragma once

#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <string>

// The server program's information that message 6008 returns, with the
// server it came from. The six server-given members are passed through as
// the server sends them.
class LINKRELAY_API CRkNetExeInfo {
public:
    CRkNetExeInfo() = default;

    // Writes the nine members, one a line, to a text file: 1, or 0 when the
    // file cannot be created.
    int SaveData(const char* path) const;
    // Reads the nine members back (lines up to 299 characters, line ends
    // removed, numbers by atoi): 1, or 0 when the file cannot be opened.
    int LoadData(const char* path);

    std::string m_strText1;
    int32_t m_nNumber1 = 0;
    std::string m_strText2;
    std::string m_strServer;
    int32_t m_nPort = 0;
    int32_t m_nNumber2 = 0;
    int32_t m_nNumber3 = 0;
    std::string m_strText3;
    std::string m_strText4;
};

// One entry of the sub-store list (message 6009): 264 bytes as the server
// sends them.
struct CJoinbaseSvrSubStoreInfo {
    unsigned char bytes[264];
};
static_assert(sizeof(CJoinbaseSvrSubStoreInfo) == 264);

// The collaboration server as the net-call layer sees it: its address, the
// transport it speaks, the server requests and client parameters, and the
// state of the offline result cache. Every member is static; one call is one
// request. Requests of this class always travel over TCP to the stored
// server and never throw.
class LINKRELAY_API CBqsServer {
public:
    // Starts the HTTP transport, then the TCP transport (results not looked at).
    static void InitNet();
    // Finishes both transports.
    static void FinitNet();

    // Stores the server address and port every request goes to; 1.
    static int SetConinfo(const char* server, int32_t port);
    static const std::string& GetServerName();
    static uint32_t GetServerPort();

    // Sets `type` to the server's type: key ServerType of section Basic of
    // "Sockrelay.ini" in the module folder when it is not empty, else the
    // result of a probe ("TCP_IP" when the server answers message 3,
    // "WEB_IIS" when not). The answer is kept for that server name and port.
    // Always 1.
    static int GetServerType(std::string& type, const std::string& server, uint32_t port);
    // GetServerType for the stored server.
    static std::string GetStoredServerType();

    // The user name of the cloud data's FTP transfers: key FtpUser of
    // section Basic of "Sockrelay.ini", "bprguollr7" when absent or empty.
    static std::string GetFtpUserName();

    // Probes `server`:`port` with message 3 while the TCP client shows no
    // message box: 1 when it answers "SUCCESS", else 0.
    static int CheckServerLink(const std::string& server, uint32_t port);

    // Reads or sets a link option of the TCP client ("dispmsg", "timeout",
    // "linkstate", "autolink"): 1 done, 0 not.
    static int GetNetClientPara(const std::string& name, std::string& value);
    static int SetNetClientPara(const std::string& name, const std::string& value);

    // Message 1 with the number 9: 0 when the server answers with a non-zero
    // number, 1 otherwise (also when it cannot be reached).
    static int CheckSvrTei(int unused);

    // Writes a log entry on the server (message 4); the text is cut to 10239
    // bytes at a character boundary. 1 when the server answered "SUCCESS";
    // 0 otherwise, and 0 without sending over the HTTP transport.
    static int SendSvrLogInfo(int kind, const std::string& text);

    // The server's connection string of a database (message 710); "" on failure.
    static std::string GetDBConnString(const std::string& dbName);

    // Fills `info` from message 6008: 1, or 0. The server name and port
    // members are set whatever the request gives.
    static int GetRkNetExeInfo(CRkNetExeInfo* info);

    // The sub-store list of `name` (message 6009): an array of `count`
    // entries that the caller frees with delete[], or null (count unchanged)
    // when the server has none or the reply is not exactly count entries.
    static CJoinbaseSvrSubStoreInfo* GetSubStoreInfo(int& count, const std::string& name);

    // "%s_%d:%s" of the three values.
    static std::string RkURL(const std::string& a, int n, const std::string& b);

    // Opens (or reopens) the named local database connection: 1 open, 0 not.
    // A name seen first is registered with this connection string, which a
    // later open of the name (ASCII case ignored) keeps using.
    static int OpenLocalDB(const std::string& dbName, const std::string& connString);
    // Closes and forgets the named local connection: 1, or 0 for an unknown name.
    static int CloseLocalDB(const std::string& dbName);

    // The local-database switch and the caller-managed connections switch; 1.
    static int UseLocalDB(int on);
    static int CareOpenDBConn(int on);
    static int IsUseLocalDB();
    static int IsCareOpenDBConn();

    // The offline cache state (0 online, 1 cache use on, 2 network bad).
    // SetCacheState: 1 when stored (0 over HTTP or outside 0..2); state 2
    // marks the TCP client's network bad, 0 good.
    static int SetCacheState(int state);
    // The state after following the TCP client's network state (0 over HTTP;
    // a state of 1 is kept).
    static int GetCacheState(int recheck);
    // The cache folder and the removal of every cached result.
    static int SetCachePath(const char* path);
    static int ClearCurCache();

    // The TCP client's network state (1 bad).
    static int GetIsNetworkBad(int recheck);
    // Copies the HTTP login token into `buffer` (at least 500 bytes): 0, or -1
    // before an HTTP login.
    static int GetWebLoginToken(char* buffer);

    // Forgets the stored server, the type cache and the switches (for tests
    // and a host that starts over).
    static void ResetState();
};
