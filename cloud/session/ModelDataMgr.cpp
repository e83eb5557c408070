/*
 * Keeps a local database file in step with the cloud database and gives model transfers a progress
 * window and a file id comparison. SyncDatabase drives the first part: NeedsSync compares the
 * versions found by ReadDbVersions, CallSyncAgent loads a separate library to do the work, and
 * CopyServerVersion then stamps the file with the server's version row. Server name and port come
 * from session globals; with an empty name nothing is synchronised.
 */
#include "cloud/session/ModelDataMgr.h"

#include "cloud/session/CDlgProgress.h"
#include "cloud/session/LocalFileServices.h"
#include "cloud/session/Session.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

constexpr const char* kSyncCaption = "Sitevault";
constexpr double kVersionTolerance = 0.0001;
constexpr const char* kCloudKey = "Stratahub";

using SyncDBFromServerFn = int (*)(const char*, const char*, const char*, const char*, int);

// A text in a zero-terminated buffer of 256 bytes, cut between characters.
std::array<char, 256> syncAgentText(const std::string& text) {
    // The array starts zero-filled and at most 255 bytes are copied, so a terminator always
    // follows. A 300-byte text keeps 255 bytes, or 254 when byte 255 would be the first half of a
    // two-byte character.
    std::array<char, 256> buffer{};
    const std::size_t length = platform::gbkCutLength(text, buffer.size() - 1);
    std::memcpy(buffer.data(), text.data(), length);
    return buffer;
}

void showSyncMessage(const char* text) { platform::messageBoxGbk(text, kSyncCaption, platform::MB_OK); }

bool fileExists(const std::string& path) {
    std::error_code error;
    // The overload with an error code does not throw on a file system error; such a path counts as
    // missing.
    return !path.empty() && std::filesystem::exists(platform::pathFromGbk(path), error);
}

}  // namespace

std::string CModelDataMgr::SyncAgentFileName() { return std::string("Syncagent") + platform::kModuleSuffix; }

CModelDataMgr::CModelDataMgr() = default;

// Defined here, where CDlgProgress is a complete type; the header only declares it, and the
// unique_ptr member needs the full type to delete the window.
CModelDataMgr::~CModelDataMgr() { ShowProgress(0); }

void CModelDataMgr::ShowProgress(int32_t show) {
    // With the flag at 0 this neither opens nor closes a window, so set the flag before the first
    // call and do not clear it while a window is up.
    if (!m_bShowProgress) return;
    m_pProgressDlg.reset();
    if (!show) return;
    m_pProgressDlg = std::make_unique<CDlgProgress>();
    m_pProgressDlg->CreateModeless();
}

void CModelDataMgr::SetProgressTitle(const std::string& text) {
    if (m_pProgressDlg) m_pProgressDlg->SetTitleText(text);
}

void CModelDataMgr::ProgressStep(const std::string& text, int32_t total, int32_t index) {
    if (!m_pProgressDlg || total == 0) return;
    if (!m_pProgressDlg->IsWindowShown()) m_pProgressDlg->CreateModeless();
    // The range is set at step 0 alone, so a run with a new total must start at index 0 or the bar
    // keeps the old range.
    if (index == 0) {
        m_pProgressDlg->SetRange(1, total);
        m_pProgressDlg->SetMessageText(text);
    }
    m_pProgressDlg->SetMessageText(text + " " + std::to_string(index + 1) + "/" + std::to_string(total));
    m_pProgressDlg->SetPos(index + 1);
}

std::string CModelDataMgr::GetFileCrcText(const std::string& localPath) {
    std::string id;
    MakeFileID(localPath, id);
    return id;
}

int32_t CModelDataMgr::IsSameFileCrc(const std::string& localPath, const RkSn_Model_FilesRec& row,
                                     std::string& crcText) {
    crcText = GetFileCrcText(localPath);
    // Without the test for an empty id, a file whose id could not be made would match a row with
    // an empty FileCrcCode.
    return !crcText.empty() && crcText == row.FileCrcCode ? 1 : 0;
}

int32_t CModelDataMgr::SyncDatabase(const std::string& dbPath, const std::string& iniPath) {
    if (!NeedsSync(dbPath, iniPath)) return 1;
    // The version row is copied only after the client succeeded. Stamped earlier, a failed run
    // would leave equal versions behind, and the next NeedsSync would skip the work still to be
    // done.
    if (!CallSyncAgent(iniPath, dbPath, kCloudKey)) {
        showSyncMessage("同步数据库失败！");
        return 0;
    }
    if (!CopyServerVersion(dbPath)) {
        showSyncMessage("设置数据库版本信息失败！");
        return 0;
    }
    return 1;
}

int32_t CModelDataMgr::NeedsSync(const std::string& dbPath, const std::string& iniPath) {
    if (g_strServerName.empty() || !fileExists(dbPath) || !fileExists(iniPath)) return 0;
    double serverVersion = 1.0;
    double localVersion = 0.0;
    if (!ReadDbVersions(dbPath, serverVersion, localVersion)) return 0;
    // The absolute difference counts, so a server version lower than the local one also starts a
    // synchronisation. Server 1.2 against local 1.1 differs by 0.1 and gives 1; a difference of
    // 0.00005 gives 0.
    return std::fabs(serverVersion - localVersion) > kVersionTolerance ? 1 : 0;
}

int32_t CModelDataMgr::ReadDbVersions(const std::string& dbPath, double& serverVersion, double& localVersion) {
    serverVersion = 1.0;
    localVersion = 0.0;
    CTableSet set;
    set.m_bCloudDb = 0;
    if (!set.OpenDB(dbPath)) return 0;
    // A file without a version row leaves 1.0 and 0.0 in place. Their difference of 1.0 makes
    // NeedsSync ask for a synchronisation without reading the server's row.
    if (!set.ReadRkSn_DbVersion("1=1", 0)) return 1;
    localVersion = set.m_DbVersion.DbVersion;
    set.m_bCloudDb = 1;
    // The same set now reads from the cloud, so the record is cleared first to keep the local
    // version from passing for the server's.
    set.m_DbVersion = RkSn_DbVersionRec{};
    if (!set.ReadRkSn_DbVersion("1=1", 0)) return 0;
    serverVersion = set.m_DbVersion.DbVersion;
    return 1;
}

int32_t CModelDataMgr::CallSyncAgent(const std::string& iniPath, const std::string& dbPath, const std::string& key) {
    const std::array<char, 256> ini = syncAgentText(iniPath);
    const std::array<char, 256> db = syncAgentText(dbPath);
    const std::array<char, 256> connection = syncAgentText(key);
    const std::filesystem::path file = platform::pathFromGbk(g_strModuleFolder) / SyncAgentFileName();
    void* library = platform::openLibraryHandle(file);
    if (!library) return 0;
    // The symbol lookup checks no types: SyncDBFromServerFn must match the library's function in
    // argument order and types. A missing function leaves `result` at 0 and shows no message here.
    auto sync = reinterpret_cast<SyncDBFromServerFn>(platform::librarySymbol(library, "_SyncDBFromServer"));
    int result = 0;
    if (sync) {
        result = sync(ini.data(), db.data(), connection.data(), g_strServerName.c_str(), g_nServerPort);
        if (result == 0) showSyncMessage("SyncDBServerToLoacal dll调用失败!");
    }
    // The library stays loaded until the call has returned; after this line only the plain int is
    // used.
    platform::closeLibraryHandle(library);
    return result != 0 ? 1 : 0;
}

int32_t CModelDataMgr::CopyServerVersion(const std::string& dbPath) {
    CTableSet server;
    server.m_bCloudDb = 1;
    if (!server.ReadRkSn_DbVersion("1=1", 0)) return 0;
    CTableSet local;
    local.m_bCloudDb = 0;
    if (!local.OpenDB(dbPath)) return 0;
    local.m_DbVersion = server.m_DbVersion;
    return local.WriteRkSn_DbVersion("1=1", 1);
}
