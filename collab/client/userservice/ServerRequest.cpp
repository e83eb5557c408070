/*
 * Looks up a handler by message id in a fixed table, runs it against a context built for the
 * current user type, and copies the collected answer into the reply message. A handler reads its
 * fields from the request in order and returns a ServiceReply, so the reply message is written
 * once, after the handler has finished or thrown.
 */
#include "collab/client/userservice/ServerRequest.h"

#include "collab/client/userservice/CUserServiceContext.h"
#include "collab/client/userservice/UserServiceHandlers.h"
#include "collab/common/CMsgContent.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <cstdio>

namespace {

using Handler = ServiceReply (*)(const CUserServiceContext&, CMsgContent&);

// The handler of each id 1000-1039; null where the id is not served.
constexpr Handler kHandlers[40] = {
    GetDepartUsers,    // 1000
    GetUsersByCnd,     // 1001
    GetSubDeparts,     // 1002
    GetDepartsByCnd,   // 1003
    IsUserInDepart,    // 1004
    GetSubDepartIds,   // 1005
    nullptr, nullptr, nullptr, nullptr,  // 1006-1009
    NewOneCoUser,      // 1010
    nullptr,           // 1011
    ModifyOneCoUser,   // 1012
    DelOneCoUser,      // 1013
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 1014-1019
    NewOneCoDepart,    // 1020
    ModifyOneCoDepart, // 1021
    DelOneCoDepart,    // 1022
    AddDepartUser,     // 1023
    DelDepartUser,     // 1024
    nullptr,           // 1025: the user-type query goes to the server
    nullptr,           // 1026
    GetManagersByCnd,  // 1027
    NewOneManager,     // 1028
    DelOneManager,     // 1029
    IsUserManager,     // 1030
    GetUserDepartIds,  // 1031
    GetUserCount,      // 1032
    SetUserMac,        // 1033
    ClearUserMac,      // 1034
    GetUserMac,        // 1035
    SetUserDelFlag,    // 1036
    GetVersionInfo,    // 1037
    SetOneRight,       // 1038
    GetRightsByCnd,    // 1039
};

// The range test has to come before the lookup, because the id is taken from the message and
// indexes the table directly: 1039 gives slot 39, the last one, while 1040 or -1 would read
// outside it.
Handler HandlerOf(int32_t id) {
    if (id < 1000 || id > 1039) return nullptr;
    return kHandlers[id - 1000];
}

// The caption of the framework's message box: the program's name.
std::string MessageCaption() { return platform::utf8ToGbk(platform::programPath().stem().string()); }

}  // namespace

int ServerRequest(const std::string&, uint32_t, CMsgContent& request, CMsgContent& reply) {
    const int32_t id = request.GetMsgId();
    const CUserServiceContext context(userservice::CurrentUserType());
    const Handler handler = HandlerOf(id);
    if (!handler) {
        char text[96];
        // The longest id takes 11 characters, so the text fits the 96 bytes; snprintf would cut a
        // longer one.
        std::snprintf(text, sizeof text, "ServerRequest函数不支持 FuncID=%d的调用", id);
        platform::messageBoxGbk(text, MessageCaption(), platform::MB_OK);
        return 0;
    }
    ServiceReply answer;
    try {
        answer = handler(context, request);
    } catch (...) {
        answer = ServiceReply("-3");
    }
    answer.WriteTo(reply);
    return 0;
}
