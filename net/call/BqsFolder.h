#pragma once

#include "net/call/BqsFile.h"
#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <string>
#include <vector>

// One child folder of a server folder: 132 bytes as the server sends them.
struct CJoinbaseSvrFolderInfo {
    unsigned char bytes[132] = {};
};
static_assert(sizeof(CJoinbaseSvrFolderInfo) == 132);

// One rights entry of a server folder: 136 bytes; bytes 0-127 hold a name
// (NUL-terminated, at most 127 bytes), bytes 128-135 are the server's.
struct CJoinbaseSvrFolderRightsInfo {
    unsigned char bytes[136] = {};
};
static_assert(sizeof(CJoinbaseSvrFolderRightsInfo) == 136);

// A byte buffer that the caller owns and the ranged listing fills.
class LINKRELAY_API CRkBqsBuf {
public:
    CRkBqsBuf() = default;
    ~CRkBqsBuf() { Free(); }
    CRkBqsBuf(const CRkBqsBuf&) = delete;
    CRkBqsBuf& operator=(const CRkBqsBuf&) = delete;

    // Releases the bytes: data null, size 0.
    void Free();
    // Frees, then allocates `n` bytes: 1 with size n, or 0 (buffer empty)
    // when n is below 1 or the memory cannot be had.
    int Alloc(int32_t n);

    int32_t size = 0;
    unsigned char* data = nullptr;
};

// Child folders, file listings, creating, deleting and renaming folders of
// the server's file store, over TCP to the stored server. Every member is
// static; listings are arrays the caller frees with delete[]. While the
// offline cache state is 2 nothing is sent and every request fails (null or
// 0) with its out-values untouched.
class LINKRELAY_API CBqsFolder {
public:
    // The child folders of `folder` (message 6001): `count` records, or null
    // (`count` untouched) when there are none or the reply does not hold
    // exactly `count` records.
    static CJoinbaseSvrFolderInfo* GetChildFolderInfo(int& count, const std::string& folder);
    // The files of `folder` matching `pattern` (message 6002, with the flag
    // text of `flag`): `count` records, or null with `count` 0.
    static CJoinbaseSvrFileInfo* GetMatchFilesInFolder(const std::string& folder, const std::string& pattern, int& count,
                                                       int flag);
    // GetMatchFilesInFolder with the pattern "*.*".
    static CJoinbaseSvrFileInfo* GetFilesInFolder(const std::string& folder, int& count, int flag);
    // Messages 6003, 6004 and 6005: 1 when the server answers a positive
    // number, else 0.
    static int NewOneFolder(const std::string& folder);
    static int DelOneFolder(const std::string& folder);
    static int RenOneFolder(const std::string& oldName, const std::string& newName);
};

// Rights of folders, sharing and the ranged listing.
class LINKRELAY_API CBqsFolderEx : public CBqsFolder {
public:
    // The most names GetCurUserRightsofFolder sends, and their longest text.
    static constexpr int kMaxRightNames = 50;
    static constexpr int kMaxRightNameBytes = 127;

    // The rights entries of `folder` (message 6010): as GetChildFolderInfo.
    static CJoinbaseSvrFolderRightsInfo* GetRightsofFolder(const std::string& folder, int& count);
    // The current user's rights on `folder` for the first 50 of `names`
    // (message 6014, each name cut to 127 bytes at a character boundary):
    // the server's number when it is 0 or more, else 0; 0 without sending
    // when there is no name.
    static int GetCurUserRightsofFolder(const std::string& folder, const std::vector<std::string>* names);
    // Message 6013 with the three rights as decimal texts; `name` must be
    // given: 1 or 0.
    static int SetFolderRight(const std::string& folder, const std::string& name, int right1, int right2, int right3);
    // Shares `folder` under `link` (message 6023) or removes a shared link
    // (message 6024): 1 when the server answers a positive number, else 0;
    // a refusal with an explanation (-3) shows it in a message box.
    static int ShareFolder(const std::string& folder, const std::string& link, int flag);
    static int DelLinkSession(const std::string& link);
    // The listing of `folder` from entry `first` to `last` (-1: no bound)
    // as server-formed bytes in `buf` (message 6029): 1 when bytes arrived;
    // else 0. `count` is set to 0 first and to the server's count when it
    // is positive; a mode or first below 0, or a first past last, fails
    // without sending.
    static int GetMatchFilesInFolderEx(const std::string& folder, const std::string& pattern, int& count, int flag,
                                       int mode, int first, int last, CRkBqsBuf* buf);
    // GetMatchFilesInFolderEx with the pattern "*.*".
    static int GetFilesInFolderEx(const std::string& folder, int& count, int flag, int mode, int first, int last,
                                  CRkBqsBuf* buf);
};
