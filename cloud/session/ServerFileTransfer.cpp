/*
 * Routes an upload, download or delete by the server's type, asked anew on each call: a web server
 * gets an FTP login and then a single FTP operation, another server a CBqsFile request. The FTP
 * path shares g_pFtp and g_bFtpLoggedIn, so the first transfer opens the session and later ones
 * reuse it until FtpSessionLogout. The net-call layer reports success as 0, which is turned into 1
 * here.
 */
#include "cloud/session/ServerFileTransfer.h"

#include "cloud/session/LocalFileServices.h"
#include "cloud/session/Session.h"
#include "net/call/BqsFile.h"
#include "net/call/BqsFtp.h"
#include "net/call/BqsServer.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <array>
#include <cstring>

CBqsFtp* g_pFtp = nullptr;
int32_t g_bFtpLoggedIn = 0;

namespace {

constexpr const char* kTransferCaption = "Sitevault";

// The web login token of the net-call layer, "" before a web login.
std::string webLoginToken() {
    std::array<char, 512> buffer{};
    std::string token;
    if (CBqsServer::GetWebLoginToken(buffer.data()) == 0) {
        // Forces a zero into the last byte, so that the copy below stops inside the 512 bytes even
        // when the token fills them.
        buffer.back() = '\0';
        token = buffer.data();
    }
    std::memset(buffer.data(), 0, buffer.size());
    return token;
}

// `format` is plain text put in front of the path, not a printf pattern, so a "%" in a path has no
// effect.
void showTransferFailure(const std::string& format, const std::string& path, int32_t code) {
    platform::messageBoxGbk(format + path + "(ftp)失败,错误码" + std::to_string(code), kTransferCaption,
                            platform::MB_OK);
}

}  // namespace

int32_t IsWebServer() {
    std::string type;
    CBqsServer::GetServerType(type, g_strServerName, static_cast<uint32_t>(g_nServerPort));
    return platform::equalsNoCaseGbk(type, "WEB_IIS") ? 1 : 0;
}

// A 0 has two meanings: the server is no web server, or its login failed.
int32_t FtpLogInIfWebServer() { return IsWebServer() ? FtpSessionLogin() : 0; }

int32_t FtpSessionLogin() {
    if (g_bFtpLoggedIn) return 1;
    // A failed login leaves the object in place with the flag at 0. Deleting it here first keeps
    // the next attempt from leaking it.
    FtpSessionLogout();
    std::string token = webLoginToken();
    g_pFtp = new CBqsFtp();
    const int32_t result = g_pFtp->FtpLogin(g_strServerName, CBqsServer::GetFtpUserName(), token,
                                            static_cast<int16_t>(g_nServerPort));
    // Overwrites the password copy before the result is tested, so that it happens on failure too.
    std::fill(token.begin(), token.end(), '\0');
    if (result != 0) return 0;
    g_bFtpLoggedIn = 1;
    return 1;
}

void FtpSessionLogout() {
    if (g_pFtp) {
        g_pFtp->FtpLogout();
        delete g_pFtp;
        g_pFtp = nullptr;
    }
    g_bFtpLoggedIn = 0;
}

// The server path comes first here, but second in UploadFileToServer and CBqsFtp; both are
// strings, so the compiler does not notice a swap.
int32_t FtpUploadOne(const std::string& serverPath, const std::string& localPath) {
    if (!g_pFtp || serverPath.empty() || localPath.empty()) return 0;
    const int32_t result = g_pFtp->UploadOneFile(localPath, "\\" + serverPath, 0);
    if (result == 0) return 1;
    showTransferFailure("上载文件", localPath, result);
    return 0;
}

int32_t FtpDownloadOne(const std::string& serverPath, const std::string& localPath) {
    if (!g_pFtp || serverPath.empty() || localPath.empty()) return 0;
    return g_pFtp->DownloadOneFile(localPath, "\\" + serverPath, 0) == 0 ? 1 : 0;
}

int32_t FtpDeleteOne(const std::string& serverPath) {
    if (!g_pFtp || serverPath.empty()) return 0;
    const int32_t result = g_pFtp->DeleteServerFile("\\" + serverPath);
    if (result == 0) return 1;
    showTransferFailure("删除文件", serverPath, result);
    return 0;
}

int32_t FtpDownloadList(const std::vector<std::string>& serverPaths, const std::vector<std::string>& localPaths) {
    // Paths are paired by index, hence the equal sizes. An empty list answers 0, not 1.
    if (!g_pFtp || serverPaths.empty() || serverPaths.size() != localPaths.size()) return 0;
    for (std::size_t i = 0; i < serverPaths.size(); ++i) {
        if (!serverPaths[i].empty()) g_pFtp->AddDownloadFile(localPaths[i], "\\" + serverPaths[i]);
    }
    int32_t count = 0;
    // One result stands for the whole batch; the count is not passed on.
    return g_pFtp->DownloadFile(0, count) == 0 ? 1 : 0;
}

int32_t UploadFileToServer(const std::string& localPath, const std::string& serverPath) {
    if (IsWebServer()) {
        FtpSessionLogin();
        return FtpUploadOne(serverPath, localPath);
    }
    return CBqsFile::UpLoadFileToServer(localPath.c_str(), serverPath.c_str()) == 0 ? 1 : 0;
}

int32_t DownloadFileFromServer(const std::string& localPath, const std::string& serverPath) {
    // Must precede the fetch, which writes to this file, and serves both routes below.
    SetLocalFileReadOnly(localPath, 0);
    if (IsWebServer()) {
        FtpSessionLogin();
        return FtpDownloadOne(serverPath, localPath);
    }
    return CBqsFile::DownLoadServerFile(localPath.c_str(), serverPath.c_str()) == 0 ? 1 : 0;
}

int32_t DeleteFileOnServer(const std::string& serverPath) {
    if (IsWebServer()) {
        FtpSessionLogin();
        return FtpDeleteOne(serverPath);
    }
    return CBqsFile::DeleteServerFile(serverPath.c_str()) == 0 ? 1 : 0;
}
