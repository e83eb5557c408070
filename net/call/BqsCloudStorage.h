#pragma once

#include "net/call/FtpFileList.h"
#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <memory>
#include <string>

class ICloudStorage;

// A job list of the cloud storage: the FTP transfer list.
using CBqsCSCFiles = FtpFileList;

// The holder of the cloud-storage component, made once when the holder is
// built (see ComponentModules.h); none when it cannot be had.
class LINKRELAY_API CCloudStorageClient {
public:
    CCloudStorageClient();
    ICloudStorage* Get() const { return m_component.get(); }

private:
    std::shared_ptr<ICloudStorage> m_component;
};

// File transfers to, from and within a cloud file store through the
// cloud-storage component: log in, upload, download and copy job lists run
// as batches, deletes, renames and checks. A failed batch or single
// operation is reported to the server log (kind 3). Results are the
// component's (0 success); -100 when there is no component; a negative
// status when the component failed. Credentials go to the component only.
// One object is used by one thread at a time.
class LINKRELAY_API CBqsCloudStorage {
public:
    CBqsCloudStorage();
    virtual ~CBqsCloudStorage();
    CBqsCloudStorage(const CBqsCloudStorage&) = delete;
    CBqsCloudStorage& operator=(const CBqsCloudStorage&) = delete;

    // Empty all three lists first.
    int32_t FtpLogin(const std::string& server, const std::string& user, const std::string& password, int16_t port,
                     int option);
    int32_t FtpLogout();

    // Adds a job to the component and to the list (whatever the component
    // answered): the add's own status.
    int32_t AddUploadFile(const std::string& first, const std::string& second);
    // Runs the uploads: `done` the files the component finished; the batch
    // result. A failed batch is reported as "CSCUp" with ". Res:<result>.".
    int32_t UploadFile(int32_t number, int32_t& done);
    int32_t UploadOneFile(const std::string& first, const std::string& second, int32_t number);
    int32_t AddDownloadFile(const std::string& first, const std::string& second);
    int32_t DownloadFile(int32_t number, int32_t& done);  // report "CSCDown"
    int32_t DownloadOneFile(const std::string& first, const std::string& second, int32_t number);
    int32_t AddCopyServerFile(const std::string& first, const std::string& second);
    int32_t CopyServerile(int32_t number, int32_t& done);  // report "CSCCopy", no result suffix

    // Single operations; a non-zero result is reported.
    int32_t DeleteServerFile(const std::string& path);
    int32_t DeleteServerPath(const std::string& path);
    int32_t RenameServerFile(const std::string& oldPath, const std::string& newPath);
    // 1 when the last operation on `path` succeeded; any other answer is reported.
    int32_t IsOperatorFileSuc(const std::string& path);

private:
    using Kind = FtpFileLists::Kind;
    int32_t AddJob(Kind kind, const std::string& first, const std::string& second);
    int32_t RunBatch(Kind kind, int32_t number, int32_t& done);
    int32_t SuccessQuery(const std::string& path);

    CCloudStorageClient m_client;
    FtpFileLists m_lists;
};
