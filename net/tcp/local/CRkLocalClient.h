#pragma once

#include "net/tcp/SockrelayExport.h"

#include <cstdint>
#include <string>

class CLocalSvrConfig;
class CMsgContent;
struct CTeamadminInfo;

// The local server: answers a request inside the calling process. The file
// messages (100, 101, 700 by name under the output folder; 130, 131, 140,
// 150, 730 by id in the file store) are handled here; every other message id
// goes to the server-library function registered for it, and a file that the
// function returns is handed over to the caller's destination.
//
// Names of stored files are confined to the output folder: a name that is
// absolute, carries a drive, or has an empty, "." or ".." part is refused.
class SOCKRELAY_API CRkLocalClient {
public:
    explicit CRkLocalClient(CLocalSvrConfig& config);

    // Dispatches one request: 0 for a handled file message, -1 for a refused
    // one or a failed hand-over, otherwise the server-library function's
    // result. The request's local file name may be rewritten by the hand-over.
    int32_t CallFunc(const CMsgContent& request, CMsgContent& reply);

    // Logs in through the server-library function of id 0 with a login
    // request holding the user record; always 0 (the reply holds what the
    // function wrote).
    int32_t Login(const CTeamadminInfo& user, CMsgContent& reply);

    // The path of stored file `fileId` relative to its directory: "%07d"
    // split into folders of one or two digits, then "%07d.dat"
    // (1234567 gives "1/23/45/1234567.dat").
    static std::string MakeIdFilePath(int32_t fileId);

    // The part of `path` after its last '\' or '/' (all of it when none).
    static std::string FileNameOfPath(const std::string& path);

    // True when `name` may be joined to the output folder: relative, no
    // drive, no empty, "." or ".." part, no control characters.
    static bool IsConfinedName(const std::string& name);

private:
    int32_t StoreByName(const CMsgContent& request, CMsgContent& reply, const std::string& name);
    int32_t FetchByName(CMsgContent& reply, const std::string& name, const std::string& destination);
    int32_t DeleteByName(CMsgContent& reply, const std::string& name);
    int32_t StoreById(const CMsgContent& request, CMsgContent& reply);
    int32_t FetchById(const CMsgContent& request, CMsgContent& reply);
    int32_t CopyById(CMsgContent& request, CMsgContent& reply);
    int32_t CheckById(CMsgContent& request, CMsgContent& reply);
    int32_t DeleteById(const CMsgContent& request, CMsgContent& reply);
    int32_t CallServerFunction(const CMsgContent& request, CMsgContent& reply, const std::string& destination);

    CLocalSvrConfig& m_config;
};
