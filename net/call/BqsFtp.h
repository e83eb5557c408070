#pragma once

#include "net/call/FtpFileList.h"
#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <memory>
#include <string>

class IFtpComponent;

// The holder of one FTP component: made on first use by the component
// module (see ComponentModules.h), kept until the holder goes.
class LINKRELAY_API FtpComponentPtr {
public:
    // The component, made now when there is none yet; null when it cannot be had.
    IFtpComponent* Get();

private:
    std::shared_ptr<IFtpComponent> m_component;
};

// File transfers to the server's file area through the FTP component: log
// in, batches of uploads, downloads and server-side copies, deletes and
// renames. Each batch list is kept here too, so that a failed batch, and a
// failed single operation, is reported to the server log (kind 3). Names are
// GBK texts: the first of a pair is the local path (the source of a copy),
// the second the server path (the target). Results are the component's (0
// success); -100 when the component cannot be had; a negative status when
// the component failed. Credentials go to the component only. One object is
// used by one thread at a time.
class LINKRELAY_API CBqsFtp {
public:
    CBqsFtp();
    virtual ~CBqsFtp();
    CBqsFtp(const CBqsFtp&) = delete;
    CBqsFtp& operator=(const CBqsFtp&) = delete;

    // Clears all three lists, then logs in.
    int32_t FtpLogin(const std::string& host, const std::string& user, const std::string& password, int16_t port);
    // Clears all three lists, then logs out.
    int32_t FtpLogout();
    // Clears all three lists, then points the component at another server
    // (the port cut to 16 bits).
    int32_t AddFtpServer(const std::string& host, int32_t port, const std::string& user, const std::string& password);

    // Adds a pair to the component and to the list (also when the component
    // refused it or is missing): the component's last result.
    int32_t AddUploadFile(const std::string& localFile, const std::string& serverFile);
    // Runs the pending uploads: `count` the files transferred, the last
    // result; a failed batch is reported as "FtpUp".
    int32_t UploadFile(int32_t mode, int32_t& count);
    // AddUploadFile, then UploadFile.
    int32_t UploadOneFile(const std::string& localFile, const std::string& serverFile, int32_t mode);
    int32_t AddDownloadFile(const std::string& localFile, const std::string& serverFile);
    int32_t DownloadFile(int32_t mode, int32_t& count);  // report "FtpDown"
    int32_t DownloadOneFile(const std::string& localFile, const std::string& serverFile, int32_t mode);
    int32_t AddCopyServerFile(const std::string& source, const std::string& target);
    int32_t CopyServerile(int32_t mode, int32_t& count);  // report "FtpCopy"

    // Single operations; a non-zero result is reported to the server log.
    int32_t DeleteServerFile(const std::string& serverFile);
    int32_t DeleteServerPath(const std::string& serverPath);
    int32_t RenameServerFile(const std::string& oldName, const std::string& newName);
    // The outcome of `name` (a first name) in the last batch: 1 when it was
    // transferred; any other outcome is reported.
    int32_t IsOperatorFileSuc(const std::string& name);

    // Sets the component's first switch on when `first` is 1 (else off),
    // then its second from `second`: the status of the second setting.
    virtual int32_t SetFtpTransModel(int first, int second);

private:
    using Kind = FtpFileLists::Kind;
    int32_t AddPair(Kind kind, const std::string& first, const std::string& second);
    int32_t RunBatch(Kind kind, int32_t mode, int32_t& count);
    int32_t Outcome(const std::string& first);

    FtpFileLists m_lists;
    FtpComponentPtr m_component;
};
