#pragma once

#include <cstdint>

// The interface of the FTP component that CBqsFtp drives: a plug-in module
// "ViVuDev" in the program's folder makes it through its exported factory
// CreateFtpComponent. The component logs in to one FTP server, keeps pending
// pairs of names per kind (upload, download, server-side copy), runs them as
// a batch and remembers the outcome of each file of its last batch.
//
// Every operation answers a status: 0 or more when the call was carried out
// (its result, if any, then written to the out value), a negative value when
// the component itself failed (out values untouched). Results are 0 for
// success and a positive error number otherwise. Texts are UTF-8; the first
// name of a pair is the local path (the source for copies), the second the
// server path (the target for copies), whose "\" separate folders as "/" do.
class IFtpComponent {
public:
    virtual ~IFtpComponent() = default;

    // Logs in to `host`:`port` with the caller's credentials, which the
    // component keeps in memory only, for the transfers of this session.
    virtual int32_t Login(const char* host, uint16_t port, const char* user, const char* password,
                          int32_t* result) = 0;
    // Adds a pending pair; the last result tells whether it was accepted.
    virtual int32_t AddUploadPair(const char* first, const char* second) = 0;
    // Runs the pending uploads: the number of files transferred.
    virtual int32_t UploadPending(int32_t mode, int32_t* count) = 0;
    virtual int32_t AddDownloadPair(const char* first, const char* second) = 0;
    // Runs the pending downloads (the first argument is always 1).
    virtual int32_t DownloadPending(int32_t first, int32_t mode, int32_t* count) = 0;
    virtual int32_t RenameServerFile(const char* oldName, const char* newName, int32_t* result) = 0;
    // Ends the session and forgets the credentials.
    virtual int32_t Logout(int32_t* result) = 0;
    virtual int32_t DeleteServerFile(const char* name, int32_t* result) = 0;
    // Deletes a server folder with everything in it.
    virtual int32_t DeleteServerFolder(const char* name, int32_t* result) = 0;
    // The outcome of the file with first name `name` in the last batch: 1
    // when it was transferred, else 0.
    virtual int32_t FileOutcome(const char* name, int32_t* outcome) = 0;
    // Points the session at another server (as Login does).
    virtual int32_t AddServer(const char* host, uint16_t port, const char* user, const char* password,
                              int32_t* result) = 0;
    virtual int32_t AddCopyPair(const char* source, const char* target) = 0;
    // Runs the pending server-side copies: the number of files copied.
    virtual int32_t CopyPending(int32_t mode, int32_t* count) = 0;
    // 0 when the last add or batch succeeded, else its error number.
    virtual int32_t LastResult(int32_t* result) = 0;
    // The two transfer switches: passive data connections (on by default)
    // and binary transfers (on by default; off transfers as text).
    virtual int32_t SetFirstSwitch(bool on) = 0;
    virtual int32_t SetSecondSwitch(bool on) = 0;
};

// The factory the component module exports: a new component the caller
// deletes (before it unloads the module), or null.
using FtpComponentFactory = IFtpComponent* (*)();
inline constexpr char kFtpComponentFactoryName[] = "CreateFtpComponent";
