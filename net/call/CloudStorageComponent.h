#pragma once

#include <cstdint>

// The interface of the cloud-storage component that CBqsCloudStorage
// drives. No component ships with the system: a module that makes one
// through its exported factory CreateCloudStorageComponent is named in the
// user's settings (key path "Linkrelay\Components", value "CloudStorage",
// a file in the program's folder).
//
// Every operation answers a status: 0 or more when the call was carried out
// (out values written), a negative value when the component failed. The add
// operations answer their own status (0 when the job was accepted). The
// success query answers 1 for a file whose last operation succeeded. Texts
// are UTF-8, passed in the order the host gave them.
class ICloudStorage {
public:
    virtual ~ICloudStorage() = default;

    virtual int32_t Login(const char* server, uint16_t port, const char* user, const char* password, int32_t option,
                          int32_t* result) = 0;
    virtual int32_t Logout(int32_t* result) = 0;
    virtual int32_t AddUpload(const char* first, const char* second) = 0;
    virtual int32_t RunUploads(int32_t number, int32_t second, int32_t* done) = 0;
    virtual int32_t AddDownload(const char* first, const char* second) = 0;
    virtual int32_t RunDownloads(int32_t first, int32_t number, int32_t second, int32_t* done) = 0;
    virtual int32_t Rename(const char* oldPath, const char* newPath, int32_t* result) = 0;
    virtual int32_t DeleteFile(const char* path, int32_t* result) = 0;
    virtual int32_t DeleteFolder(const char* path, int32_t* result) = 0;
    virtual int32_t SuccessQuery(const char* path, int32_t* result) = 0;
    virtual int32_t AddCopy(const char* first, const char* second) = 0;
    virtual int32_t RunCopies(int32_t number, int32_t* done) = 0;
    // The result of the last batch: 0 success.
    virtual int32_t BatchResult(int32_t* result) = 0;
};

using CloudStorageFactory = ICloudStorage* (*)();
inline constexpr char kCloudStorageFactoryName[] = "CreateCloudStorageComponent";
