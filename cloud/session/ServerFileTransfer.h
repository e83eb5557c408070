#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBqsFtp;

// Moves single files between local paths and the collaboration server's file
// store, and deletes stored files. A web server ("WEB_IIS") is reached
// through one FTP session of the net-call layer, logged in with the web
// login token as password; any other server through the net-call layer's
// file requests. Server paths are relative to the store's root, with "\"
// separators ("QSN\P1\M1\Model\0\<id>.dat"); FTP puts one "\" in front of
// them. Local paths are GBK texts. Results: 1 done, 0 failed. One thread at
// a time.

// The process-wide FTP session: the object (null until the first transfer to
// a web server) and whether it is logged in.
extern CBqsFtp* g_pFtp;
extern int32_t g_bFtpLoggedIn;

int32_t UploadFileToServer(const std::string& localPath, const std::string& serverPath);
// Makes an existing local file writable first, then fetches the server file.
int32_t DownloadFileFromServer(const std::string& localPath, const std::string& serverPath);
int32_t DeleteFileOnServer(const std::string& serverPath);

// 1 when the session's server is a web server ("WEB_IIS", case ignored).
int32_t IsWebServer();
// For a web server FtpSessionLogin and its result; otherwise 0.
int32_t FtpLogInIfWebServer();
// Logs the FTP session in to the session's server and port (the FTP user
// name of the net-call layer's settings, the web login token as password)
// unless it is already: 1 when logged in on return, else 0.
int32_t FtpSessionLogin();
// Ends the FTP session: logs out, deletes the object, clears the logged-in
// flag. The session logout, a new server and a login that moves to another
// server call it, so that no transfer reaches a server with an old session.
void FtpSessionLogout();

// The single FTP operations; 0 without a session object or with an empty
// path. A failed upload shows "上载文件<local>(ftp)失败,错误码<n>", a failed
// delete "删除文件<server>(ftp)失败,错误码<n>"; a failed download is silent.
int32_t FtpUploadOne(const std::string& serverPath, const std::string& localPath);
int32_t FtpDownloadOne(const std::string& serverPath, const std::string& localPath);
int32_t FtpDeleteOne(const std::string& serverPath);
// Downloads the pairs with a non-empty server path as one batch.
int32_t FtpDownloadList(const std::vector<std::string>& serverPaths, const std::vector<std::string>& localPaths);
