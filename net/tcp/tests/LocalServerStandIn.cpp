// A stand-in for a server library of the local working mode, for tests. Its
// functions are exported under plain names, as a function file names them:
//   UserLogin     login (id 0): checks that the request holds message id 0
//                 and exactly one 288-byte field; replies "SUCCESS" or
//                 "FAILURE", the user record it read and the number of fields.
//   GetUserList   a listing: "SUCCESS", the count 2, then two login names;
//                 answers 5.
//   GetFile       returns a file: reads a folder, a file name, a content text
//                 and a keep flag (4-byte integer); writes the file there and
//                 names it as the reply's local file (the keep flag as its
//                 second file flag); answers 7, or -7 when it cannot write.
//   EchoRequest   replies with the request's local file name and name; 9.
//   NotExported   is named by function files but not exported (absent).
#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#define STANDIN_API extern "C" __attribute__((visibility("default")))

namespace {

void WriteInt(CMsgContent& msg, int32_t value) {
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    msg.WriteBytes(bytes, 4);
}

int32_t ReadInt(CMsgContent& msg, int* error) {
    unsigned char bytes[4] = {};
    msg.ReadBytes(bytes, 4, error);
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

STANDIN_API int32_t UserLogin(CMsgContent& request, CMsgContent& reply) {
    CTeamadminInfo user{};
    int error = 0;
    request.ReadBytes(&user, sizeof user, &error);
    int32_t fields = error == 0 ? 1 : 0;
    std::string extra;
    while (request.ReadStringTo(extra) == 0) ++fields;
    const bool ok = request.GetMsgId() == 0 && error == 0 && fields == 1;
    reply.WriteString(ok ? "SUCCESS" : "FAILURE");
    reply.WriteBytes(&user, sizeof user);
    WriteInt(reply, fields);
    return ok ? 0 : -3;
}

STANDIN_API int32_t GetUserList(CMsgContent&, CMsgContent& reply) {
    reply.WriteString("SUCCESS");
    WriteInt(reply, 2);
    reply.WriteString("zhang");
    reply.WriteString("li");
    return 5;
}

STANDIN_API int32_t GetFile(CMsgContent& request, CMsgContent& reply) {
    int error = 0;
    const std::string folder = request.ReadString(&error);
    const std::string name = request.ReadString(&error);
    const std::string content = request.ReadString(&error);
    const int32_t keep = ReadInt(request, &error);
    if (error != 0) return -7;
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out.flush()) return -7;
    reply.SetLocalFile(path.c_str(), static_cast<unsigned char>(keep));
    reply.WriteString("SUCCESS");
    return 7;
}

STANDIN_API int32_t EchoRequest(CMsgContent& request, CMsgContent& reply) {
    reply.WriteString(request.GetLocalFile()[0] ? request.GetLocalFile() : "-");
    reply.WriteString(request.GetName()[0] ? std::string(request.GetName(), strnlen(request.GetName(), 256)).c_str() : "-");
    return 9;
}
