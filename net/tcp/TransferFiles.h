#pragma once

#include "net/tcp/SockrelayExport.h"

#include <cstdint>
#include <filesystem>
#include <string>

// File operations of a message exchange. Files are plain descriptors; -1
// stands for "no file". Names are GBK texts, as the messages carry them.
namespace sockrelay {

// The path of the file system for a GBK name (either separator accepted).
SOCKRELAY_API std::filesystem::path PathOfText(const std::string& gbkName);

// Reads up to `size` bytes at `offset` of `file` into `buffer` and gives the
// count read. The file is closed, and -1 answered, once the read reaches its
// end (or fails); otherwise the file is answered. No file: -1, count 0.
SOCKRELAY_API int ReadFromFile(int file, uint64_t offset, unsigned char* buffer, uint32_t size, uint32_t* count);

// A chunk of a file read before it was wanted: where it was read, how many
// bytes, and the file's length and change time then.
struct FileReadAhead {
    bool held = false;
    uint64_t offset = 0;
    uint32_t count = 0;
    int64_t length = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
};

// Reads up to `size` bytes at `offset` of `file` into `buffer` before they
// are wanted, leaving the file open; `ahead` holds the chunk only when some
// bytes were read and the file did not change while they were.
SOCKRELAY_API void ReadFileAhead(int file, uint64_t offset, unsigned char* buffer, uint32_t size, FileReadAhead& ahead);

// ReadFromFile(file, offset, buffer, size, count), taking the chunk read
// ahead into `buffer` when it is the one at `offset` and the file still has
// the length and change time it had then (the file is closed, and -1
// answered, when that chunk reached its end); otherwise the chunk is read now.
SOCKRELAY_API int TakeFileAhead(int file, uint64_t offset, FileReadAhead const& ahead, unsigned char* buffer,
                                uint32_t size, uint32_t* count);

// Appends `count` bytes of `data` to `file` when its length plus `count`
// equals `runningTotal` and answers the file; otherwise (or when the write
// fails) closes it and answers -1. No file: -1.
SOCKRELAY_API int AppendToFile(int file, const unsigned char* data, uint32_t count, uint64_t runningTotal);

// Creates the folders along `path`: at each separator (`separator`, or both
// '/' and '\\' when it is 0) the text so far becomes a folder when missing.
// 1 when the whole path then is an existing folder, else 0.
SOCKRELAY_API int MakeFileFolders(const std::string& path, char separator);

// True when `name` is a plain file name: not empty, no separator, no drive
// colon, not "." or "..".
SOCKRELAY_API bool IsPlainServerFileName(const std::string& name);

}  // namespace sockrelay
