#pragma once

#include "net/call/LinkrelayExport.h"

#include <string>

// Files that the server keeps by number: each lives in a named store under
// a 32-bit file id (0 or more). Every member is static; one call is one
// request over TCP to the stored server. While the offline cache state is 2
// nothing is sent and every request answers 0.
class LINKRELAY_API CBqsIdFile {
public:
    // Sends the local file as file `fileId` of `store` (message 130): 0 on
    // "SUCCESS", 1 refused, or the transport's non-zero result (-1 also for
    // a local path longer than 1024 bytes). A negative id sends a zero address.
    static int UpLoadFileToServerByFileID(const char* localFile, const char* store, int fileId);
    // Fetches a stored file into `localFile` (message 131): 0; a refusal
    // deletes the local file and answers 2 for "FAILURE", 1 otherwise; the
    // transport's non-zero result as it is (-1 also for an empty or too long
    // local path). Only `localFile` is ever written.
    static int DownLoadServerFileByFileID(const char* localFile, const char* store, int fileId);
    // Deletes a stored file (message 730): 0, 1 refused, or the transport's result.
    static int DeleteServerFileByFileID(const char* store, int fileId);
    // Copies a stored file to another address (message 140): 0; a refusal
    // answers the server's cause number, or -1 when it gives none; the
    // transport's non-zero result as it is.
    static int CopyIdFile(int sourceId, const char* sourceStore, int targetId, const char* targetStore);
    // 1 when the server has the file (message 150), else 0 (also when the
    // transport fails).
    static int IsIdFileExist(const char* store, int fileId);
    // The local folder of an id: "%07d" without its last two digits cut into
    // folders (the last two of two digits), then the id and a separator:
    // 42 gives "0/00/00/42/", 1234567 gives "1/23/45/1234567/".
    static std::string GetIdFilePath(int fileId);
};

// Files taken out of pack files, checksums and save paths of id files. The
// answers are the server's number (positive: success); when the transport
// fails, `error` is set to "调用函数失败" and the answer is 0.
class LINKRELAY_API CBqsIdFileEx : public CBqsIdFile {
public:
    // Message 6030: copies entry (`pack`, `entry`, `number`) to an id file;
    // below 1 `error` receives the server's text.
    static int CopyPackFileToIdFile(const std::string& pack, const std::string& entry, int number,
                                    const std::string& store, int fileId, std::string& error);
    // Message 6031: the checksum text and size of a pack entry (`crc`
    // emptied first); otherwise `error` receives the server's text.
    static int GetPackFileCRC(const std::string& pack, const std::string& entry, int number, std::string& crc,
                              int& size, std::string& error);
    // Message 6032: as GetPackFileCRC for an id file.
    static int GetIDFileCRC(const std::string& store, int fileId, std::string& crc, int& size, std::string& error);
    // Message 6033: the server-side save path of an id file (`path` emptied
    // first); otherwise `error` receives the server's text.
    static int GetIDFileSavePath(const std::string& store, int fileId, std::string& path, std::string& error);
};
