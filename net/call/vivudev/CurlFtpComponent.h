#pragma once

#include "net/call/FtpComponent.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef void CURL;

// The FTP component over libcurl. One session at a time: Login and
// AddServer point it at a server and check the credentials by logging in;
// the transfers reuse that connection. TLS is asked for explicitly
// (AUTH TLS) whenever the server offers it, with the certificate checked;
// with the setting "RequireTls" (number 1) under the key path "ViVuDev\Ftp"
// of the user's settings a server without TLS is refused. Credentials live
// in memory only and are wiped at logout and destruction.
//
// Result numbers: 0 success; libcurl's error numbers (67 login denied, 64
// TLS required but not offered, 78 remote file missing, ...); the numbers
// below for what the component refuses itself. The transfer mode is not
// used: whole files are transferred in every mode. A download is written to
// a temporary file beside the target and renamed over it once complete;
// an upload creates the missing server folders. A pair whose add was
// refused fails its batch, so a batch succeeds only when every pair added
// for it was transferred.
class CurlFtpComponent final : public IFtpComponent {
public:
    static constexpr int32_t kNotLoggedIn = 1000;
    static constexpr int32_t kBadName = 1001;         // empty, or holds a line break
    static constexpr int32_t kLocalFileError = 1002;  // the local file cannot be read or written

    CurlFtpComponent();
    ~CurlFtpComponent() override;
    CurlFtpComponent(const CurlFtpComponent&) = delete;
    CurlFtpComponent& operator=(const CurlFtpComponent&) = delete;

    int32_t Login(const char* host, uint16_t port, const char* user, const char* password, int32_t* result) override;
    int32_t AddUploadPair(const char* first, const char* second) override;
    int32_t UploadPending(int32_t mode, int32_t* count) override;
    int32_t AddDownloadPair(const char* first, const char* second) override;
    int32_t DownloadPending(int32_t first, int32_t mode, int32_t* count) override;
    int32_t RenameServerFile(const char* oldName, const char* newName, int32_t* result) override;
    int32_t Logout(int32_t* result) override;
    int32_t DeleteServerFile(const char* name, int32_t* result) override;
    int32_t DeleteServerFolder(const char* name, int32_t* result) override;
    int32_t FileOutcome(const char* name, int32_t* outcome) override;
    int32_t AddServer(const char* host, uint16_t port, const char* user, const char* password,
                      int32_t* result) override;
    int32_t AddCopyPair(const char* source, const char* target) override;
    int32_t CopyPending(int32_t mode, int32_t* count) override;
    int32_t LastResult(int32_t* result) override;
    int32_t SetFirstSwitch(bool on) override;
    int32_t SetSecondSwitch(bool on) override;

    // A server path as a path relative to the login folder: "\" and "/"
    // both separate, empty parts are dropped ("\a\\b/c" gives "a/b/c").
    static std::string RelativeServerPath(const std::string& name);

private:
    enum class Job { Upload, Download, Copy };
    // A pending pair; a pair the add refused stays in the batch as a failure.
    struct Pending {
        std::string first;
        std::string second;
        int32_t refusal = 0;
    };
    using Pairs = std::vector<Pending>;

    int32_t Open(const char* host, uint16_t port, const char* user, const char* password);
    void Close();
    // Prepares the handle for one request on `path` (a folder when it ends
    // with "/"); false when the URL cannot be formed.
    bool Prepare(const std::string& path);
    int32_t Run();
    int32_t Quote(const std::vector<std::string>& commands);
    // A relative server path as commands name it: from the login folder,
    // whatever folder the connection is in after the last transfer.
    std::string CommandPath(const std::string& relative) const;
    int32_t Upload(const std::string& localPath, const std::string& serverPath);
    int32_t Download(const std::string& localPath, const std::string& serverPath);
    int32_t Copy(const std::string& source, const std::string& target);
    int32_t DeleteFolderTree(const std::string& folder, int depth);
    int32_t ListFolder(const std::string& folder, std::string& listing);
    int32_t AddPair(Job job, const char* first, const char* second);
    Pairs& PendingOf(Job job);
    int32_t RunPending(Job job, int32_t* count);

    CURL* m_curl = nullptr;
    bool m_open = false;
    std::string m_host;
    uint16_t m_port = 21;
    std::string m_user;
    std::string m_password;
    std::string m_entryPath;  // the login folder, as the server named it
    bool m_requireTls = false;
    bool m_passive = true;
    bool m_binary = true;
    Pairs m_uploads;
    Pairs m_downloads;
    Pairs m_copies;
    std::map<std::string, int32_t> m_outcomes;
    int32_t m_lastResult = 0;
};
