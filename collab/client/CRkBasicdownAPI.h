#pragma once

#include "collab/client/TeamloginExport.h"

#include "platform/os/DynamicLibrary.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Fetches files from the collaboration server's update area through the
// download library ("RkBasicDownloadSp" or "RkBasicDownload" with the
// module suffix, loaded by absolute path from the object's folder; it
// exports BasicDownload), and decides which client versions on the server
// are newer than the installed one.
//
// Updater programs are installed only when a detached Ed25519 signature,
// fetched beside the program ("<remote path>.sig", raw 64 bytes), verifies
// against the publisher key installed with the program ("UpdatePublisher.pem"
// in the folder, a PEM public key); anything else is deleted unrun.
class TEAMLOGIN_API CRkBasicdownAPI {
public:
    // BasicDownload(server, port, remote path, local path) -> 0 on success.
    using BasicDownloadFn = int (*)(const char* server, int port, const char* remotePath, const char* localPath);

    static constexpr char kPublisherKeyFile[] = "UpdatePublisher.pem";
    static constexpr char kDefaultUpdaterName[] = "__rkcoupdate.exe";

    // `folder` empty: the folder of the user-client library.
    explicit CRkBasicdownAPI(const std::filesystem::path& folder = {});
    virtual ~CRkBasicdownAPI();
    CRkBasicdownAPI(const CRkBasicdownAPI&) = delete;
    CRkBasicdownAPI& operator=(const CRkBasicdownAPI&) = delete;

    // The installed version file: "<folder>version_Velmora.txt" for a product
    // path without a folder part, "<folder><path less its last 4 chars as
    // folders>/version.txt" for one with "\", "<folder>version.txt" when the
    // shortened path is empty.
    std::filesystem::path GetVersionFilePath() const;
    // The first line of the file holding "er" (lines up to 999 bytes, line end
    // removed); empty when the file cannot be read or has no such line.
    static std::string ReadVersionLine(const std::filesystem::path& path);
    // -100 without a download library, -200 when it lacks BasicDownload; 1
    // when BasicDownload answered 0, else 0.
    int Download(const std::string& remotePath, const std::filesystem::path& localPath) const;
    // The installed version and, in ascending order, the server's versions
    // newer than it (texts that are not plain version texts are left out):
    // 1 when there is any, else 0.
    int GetNewVersions(std::string& installedVersion, std::vector<std::string>& newerVersions);
    // 0 equal (letter case ignored, or equal as numbers), 1 `a` newer, 2 `b` newer.
    static int CompareVersions(const std::string& a, const std::string& b);
    // Installs the updater program of `version` (the server's file
    // <product path>, version and file name joined by backslashes) at
    // `target` once its signature verifies: 1, else 0.
    int DownloadUpdater(const std::filesystem::path& target, std::string fileName, const std::string& version);
    // True when `signature` is a valid Ed25519 signature of `data` by the key
    // in the PEM file.
    static bool VerifyDetachedSignature(const std::string& data, const std::string& signature,
                                        const std::filesystem::path& publicKeyFile);

    std::string m_strProductPath = "Velmora_x64";
    std::string m_strServer;
    int32_t m_nPort = 0;

    const std::filesystem::path& Folder() const { return m_folder; }
    bool HasLibrary() const { return m_library != nullptr; }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<platform::DynamicLibrary> m_library;
};

// A named block of memory shared between processes of the same user (POSIX
// shared memory named by PosixIpcName). It is created when missing (unless
// opened only) and mapped until Close; the block goes when the last holder
// closes it and it was unlinked.
class TEAMLOGIN_API CSharedMemBlock {
public:
    // `size` 0 means 4 bytes.
    CSharedMemBlock(const std::string& name, uint32_t size, bool openOnly);
    ~CSharedMemBlock();
    CSharedMemBlock(const CSharedMemBlock&) = delete;
    CSharedMemBlock& operator=(const CSharedMemBlock&) = delete;

    // Stores the value in the first four bytes (when mapped and big enough).
    void WriteWord(uint32_t value);
    // The first four bytes, 0 when not mapped.
    uint32_t ReadWord() const;
    void* Data() const { return m_pView; }
    void Close();
    // Removes the name, so that the next creator starts a fresh block.
    static void Unlink(const std::string& name);

private:
    std::string m_strName;
    uint32_t m_nSize = 4;
    void* m_pView = nullptr;
};

// The POSIX name of a named object of the user (shared memory, semaphore):
// "/strata.<uid>.<name>" with "\" and "/" in the name turned into "_", so
// that another user's process can neither read nor answer it.
TEAMLOGIN_API std::string PosixIpcName(const std::string& name);
