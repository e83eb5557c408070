#pragma once

#include "net/call/LinkrelayExport.h"

#include <string>

// One directory object as the server describes it: 260 bytes, passed
// through as they arrive.
struct CJoinbaseSvrADObjInfo {
    unsigned char bytes[260] = {};
};
static_assert(sizeof(CJoinbaseSvrADObjInfo) == 260);

// Directory (Active Directory) requests that the collaboration server
// carries out: queries of groups and users, and creating departments,
// groups and users from them. Every member is static; one call is one
// request over TCP to the stored server, whatever the server type. The
// queries answer arrays the caller frees with delete[], or null; the
// commands answer the server's positive number, or 0. The server's
// explanation of a refusal (-3) is read and dropped.
class LINKRELAY_API CBqsAd {
public:
    // Message 6015; `count` is set to 0 first, then to the number of records.
    static CJoinbaseSvrADObjInfo* GetADGroupInfo(const std::string& text, int& count);
    // Message 6016; as GetADGroupInfo.
    static CJoinbaseSvrADObjInfo* GetADGroupUserInfo(const std::string& text, int& count);
    // Message 6020; `count` changes only when records arrive.
    static CJoinbaseSvrADObjInfo* GetADUserInfo(int& count);
    // Message 6017 with `n` as decimal text.
    static int CreateADDepart(int n);
    // Message 6018 with the text and two decimal texts.
    static int AddADGroup(const std::string& text, int a, int b);
    // Message 6019; every "\" of `text2` is sent as "/".
    static int AddADGroupUsers(const std::string& text1, const std::string& text2, int n);
    // Message 6021; a mode other than 0, 1 or 2 answers 0 without sending.
    static int AddADUser(const std::string& text1, const std::string& text2, int mode);
};
