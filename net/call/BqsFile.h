#pragma once

#include "collab/common/MsgByteOrder.h"
#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <string>

// The file information record of the server's file store: 224 bytes, filled
// by the server (also in the folder listings of CBqsFolder). Bytes 0-207 and
// 220-223 are the server's; the library reads only the three numbers at
// 208-219, each a little-endian 32-bit value.
struct CJoinbaseSvrFileInfo {
    unsigned char bytes[224] = {};

    // The file size in bytes.
    uint32_t FileSize() const { return collab::LoadLe32(bytes + 208); }
    // The time of last write, seconds since 1970-01-01 UTC (low 32 bits).
    int32_t WriteTime() const { return static_cast<int32_t>(collab::LoadLe32(bytes + 212)); }
    // Non-zero when the entry is a folder.
    int32_t IsFolder() const { return static_cast<int32_t>(collab::LoadLe32(bytes + 216)); }

    void SetFileSize(uint32_t size) { collab::StoreLe32(bytes + 208, size); }
    void SetWriteTime(int32_t time) { collab::StoreLe32(bytes + 212, static_cast<uint32_t>(time)); }
    void SetIsFolder(int32_t folder) { collab::StoreLe32(bytes + 216, static_cast<uint32_t>(folder)); }
};
static_assert(sizeof(CJoinbaseSvrFileInfo) == 224);

// Whole-file transfers and file requests on the server's file store, over
// the TCP transport to the stored server whatever the server type. Every
// member is static; one call is one request; server file names are passed
// as the caller gives them. While the offline cache state is 2 nothing is
// sent: the transfers answer 0, the other requests 1.
class LINKRELAY_API CBqsFile {
public:
    // Sends the local file as `serverFile` (message 100): 0 on "SUCCESS", 1
    // refused, or the transport's non-zero result (-1 also for a local path
    // longer than 1024 bytes). The local file is never changed.
    static int UpLoadFileToServer(const char* localFile, const char* serverFile);
    // Deletes `serverFile` (message 700): 0, 1 refused, or the transport's result.
    static int DeleteServerFile(const char* serverFile);
    // Fetches `serverFile` into `localFile` (message 101): 0 on "SUCCESS";
    // a refusal deletes the local file, also one that was there before, and
    // answers 2 for "FAILURE", 1 for any other text; the transport's
    // non-zero result as it is (-1 also for an empty local path or one
    // longer than 1024 bytes). Only `localFile` is ever written.
    static int DownLoadServerFile(const char* localFile, const char* serverFile);
    // Fills `info` with the server's record of `serverFile` (message 6007):
    // 1 when the server knows the file (`info` is written only when the
    // record arrives whole), else 0.
    static int GetFileInfor(const std::string& serverFile, CJoinbaseSvrFileInfo* info);
    // Copies a server file (message 6011): 1 when the server answers 1, else 0.
    static int CopyOneFile(const std::string& source, const std::string& target);
    // Renames a server file or folder (message 6005): 1 when the server
    // answers a positive number, else 0.
    static int RenOneFile(const std::string& oldName, const std::string& newName);
};

// Snapshots, owner, writer, properties and extended information of server
// files. Offline every request answers 1; an argument check that fails
// answers 0 without sending.
class LINKRELAY_API CBqsFileEx : public CBqsFile {
public:
    // The extended-information blocks of a file: types 0 to 9, each of 0 to
    // 102400 bytes (0 clears the block).
    static constexpr int kExtInfoTypes = 10;
    static constexpr int kMaxExtInfo = 102400;

    // Message 6012 with the file, the snapshot text and `n` as decimal text:
    // 1 when the server answers a positive number, else 0.
    static int CreateRemoteFileSnap(const std::string& file, const std::string& snapshot, int n);
    // Message 6022; both texts must be given: 1 or 0.
    static int SetFileOwner(const std::string& file, const std::string& owner);
    // The user writing `file` (message 6025): 1 and `userName` set when the
    // server answers 1, else 0 (`userName` unchanged).
    static int GetWriteFileUserName(const std::string& file, std::string& userName);
    // Message 6026; all three texts must be given: 1 or 0.
    static int SetFileProp(const std::string& file, const std::string& property, const std::string& value);
    // Stores `length` bytes of `data` as block `type` of `file` (message
    // 6027): 1 or 0.
    static int SetFileExtInfo(const std::string& file, int type, int length, const unsigned char* data);
    // Reads block `type` of `file` into `data` (which holds 102400 bytes)
    // and its size into `length` (message 6028): 1 when the server has it;
    // else 0 with `length` 0 (also when the reply announces more than 102400
    // bytes or does not hold the announced bytes: nothing is written then).
    // Offline: 1, `length` untouched.
    static int GetFileExtInfo(const std::string& file, int type, int& length, unsigned char* data);
    // Stores the content of a local file of 1 to 102400 bytes as block
    // `type`; any other local file (missing, a folder, empty, larger,
    // unreadable) clears the block. The result of SetFileExtInfo.
    static int UpLoadFileToExtInfo(const std::string& localFile, const std::string& file, int type);
};
