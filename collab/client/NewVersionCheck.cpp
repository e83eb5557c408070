#include "collab/client/NewVersionCheck.h"

#include "collab/client/CRkBasicdownAPI.h"
#include "collab/client/dialogs/CRkUserCtrlMsgBox.h"
#include "collab/client/update/CUpdatePackagesInfo.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/common/CMD5.h"
#include "collab/common/strings/GbkText.h"
#include "net/call/BqsServer.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Prompt.h"
#include "platform/ui/UiApplication.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace teamlogin {

namespace {

using userservice::CurrentLoginState;

constexpr char kCheckCaption[] = "Teamlogin";
constexpr int32_t kNoCheckLogin = 5;
constexpr long kWaitSliceNs = 50L * 1000 * 1000;

// The basic-download path: offers the server's newer versions and, after
// Yes, installs their signed updaters and starts the updater. 1 when
// anything was offered, else 0.
int OfferVersionList(CRkBasicdownAPI& download, int32_t loginNo, const std::string& productKey) {
    std::string installed;
    std::vector<std::string> newer;
    if (download.GetNewVersions(installed, newer) != 1) return 0;
    const std::string question = "注意:\n\n    发现服务器上有本程序的新版本" +
                                 CUpdatePackagesInfo::JoinTexts(newer, ",") + "，您本机的当前版本为[" +
                                 (installed.empty() ? std::string("---") : installed) +
                                 "]，\n\n是否马上下载“最新版软件”? ";
    if (platform::messageBoxGbk(question, kCheckCaption, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return 1;
    const std::string arguments = std::to_string(loginNo) + "," + productKey + ",Update," +
                                  CUpdatePackagesInfo::JoinTexts(newer, "|");
    const std::filesystem::path updater = download.Folder() / kUpdaterProgram;
    for (const std::string& version : newer) download.DownloadUpdater(updater, "", version);
    std::error_code ec;
    if (std::filesystem::is_regular_file(updater, ec)) {
        platform::ChildProcess::Options options;
        options.workingFolder = download.Folder();
        if (auto child = platform::ChildProcess::start(updater.string(), {arguments}, options)) child->detach();
    }
    return 1;
}

// The named signal of the updater, made afresh (not signalled) for one wait.
class UpdaterSignal {
public:
    UpdaterSignal() : m_name(PosixIpcName(kUpdaterSignal)) {
        ::sem_unlink(m_name.c_str());
        m_semaphore = ::sem_open(m_name.c_str(), O_CREAT | O_EXCL, 0600, 0);
    }
    ~UpdaterSignal() {
        if (m_semaphore != SEM_FAILED) ::sem_close(m_semaphore);
        ::sem_unlink(m_name.c_str());
    }
    UpdaterSignal(const UpdaterSignal&) = delete;
    UpdaterSignal& operator=(const UpdaterSignal&) = delete;

    bool IsOpen() const { return m_semaphore != SEM_FAILED; }
    // Waits a short while; true once signalled.
    bool WaitSlice() {
        timespec deadline{};
        ::clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_nsec += kWaitSliceNs;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        while (::sem_timedwait(m_semaphore, &deadline) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }
    bool TryTake() { return ::sem_trywait(m_semaphore) == 0; }

private:
    std::string m_name;
    sem_t* m_semaphore = SEM_FAILED;
};

// Copies the updater program `source` over `copy` through a new file of a
// name no one else uses beside it, renamed over the old copy only once it is
// whole, so that a failed copy leaves the old copy as it was and no part
// file behind. The old copy may be read-only or still running from an
// earlier check; it is replaced all the same. The copy gets the updater's
// permission bits (set-id bits left out), so it runs as the updater does.
// False, with errno, when the updater cannot be read or the copy not made.
bool CopyUpdater(const std::filesystem::path& source, const std::filesystem::path& copy) {
    struct stat status {};
    if (::stat(source.c_str(), &status) != 0) return false;
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    const mode_t mode = status.st_mode & 0777;
    std::filesystem::path temporary;
    const int fd = platform::createReplacement(copy, temporary, platform::NewFile::Private, ".part");
    if (fd < 0) return false;
    bool copied = platform::copyFileInto(source, fd);
    int error = copied ? 0 : errno;
    if (::close(fd) != 0 && copied) {
        copied = false;
        error = errno;
    }
    if (copied && !platform::replaceFile(temporary, copy, platform::ReadOnlyTarget::Replace)) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    // The replace step gave the new copy the old copy's bits.
    return ::chmod(copy.c_str(), mode) == 0;
}

// The package path with a run mode other than 0: the copy of the updater
// gets the login's parameters; 0 when it answers that the program may go
// on, else 1.
int StartPackageUpdater(const CUpdatePackagesInfo& catalogue, int32_t loginNo, const std::filesystem::path& folder) {
    const LoginState& state = CurrentLoginState();
    const std::filesystem::path source = folder / kUpdaterProgram;
    const std::filesystem::path copy = folder / kUpdaterCopy;
    if (!CopyUpdater(source, copy)) {
        const int error = errno;
        std::fprintf(stderr, "Update: cannot copy the updater %s to %s: %s\n", source.string().c_str(),
                     copy.string().c_str(), std::strerror(error));
        return 1;
    }

    CSharedMemBlock::Unlink(kNoUpdateBlock);
    CSharedMemBlock answer(kNoUpdateBlock, 4, false);
    answer.WriteWord(0);
    UpdaterSignal signal;
    if (!answer.Data() || !signal.IsOpen()) return 1;

    // The password's digest goes to the updater's standard input, never onto
    // its command line, which every local user can read.
    const std::string& typed = state.typedPassword;
    platform::ChildProcess::Options options;
    options.workingFolder = folder;
    options.standardInput = (typed.size() >= 32 ? typed : GetMD5String(typed.c_str())) + "\n";
    const std::vector<std::string> arguments = {
        std::to_string(loginNo) + ",",
        catalogue.m_strClientName + ",",
        std::to_string(catalogue.m_nPackageProductType) + ",",
        "Update,",
        state.serverName + ",",
        std::to_string(static_cast<int32_t>(state.serverPort)) + ",",
        state.loginName + ",",
        "-",
    };
    std::unique_ptr<platform::ChildProcess> updater = platform::ChildProcess::start(copy.string(), arguments, options);
    userservice::WipeSecret(*options.standardInput);
    if (!updater) {
        CSharedMemBlock::Unlink(kNoUpdateBlock);
        return 1;
    }
    // Until the updater signals, or ends without signalling.
    while (!signal.WaitSlice()) {
        if (!updater->isRunning()) {
            signal.TryTake();
            break;
        }
    }
    const int result = answer.ReadWord() == 0 ? 1 : 0;
    updater->detach();
    answer.Close();
    CSharedMemBlock::Unlink(kNoUpdateBlock);
    return result;
}

}  // namespace

bool IsSafeVersionText(const std::string& version) {
    if (version.empty()) return false;
    for (unsigned char c : version) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

int FindNewVersion(int32_t loginNo, const std::string& subsystemName) {
    const std::string name = gbktext::trim(subsystemName);
    if (name.empty()) return 0;
    const std::string productKey = name + "_x64";
    const LoginState& state = CurrentLoginState();
    CRkBasicdownAPI download(state.moduleFolder);
    download.m_strProductPath = productKey;
    download.m_strServer = state.serverName;
    download.m_nPort = static_cast<int32_t>(state.serverPort);
    CBqsServer::SetConinfo(state.serverName.c_str(), static_cast<int32_t>(state.serverPort));
    if (loginNo == kNoCheckLogin) return 0;

    // The catalogue's files lie in the library folder the login state names.
    CUpdatePackagesInfo::SetLibraryFolder(state.moduleFolder);
    CUpdatePackagesInfo catalogue(loginNo);
    download.m_strProductPath = catalogue.m_strClientName;
    catalogue.FlushUpdateLog();
    const std::string installed = gbktext::trim(CRkBasicdownAPI::ReadVersionLine(download.GetVersionFilePath()));
    const int compared = catalogue.FindNewPackages(installed);
    if (compared < 0) return OfferVersionList(download, loginNo, productKey);
    if (compared == 0) return 0;
    if (state.runMode != 0) return StartPackageUpdater(catalogue, loginNo, download.Folder());

    const bool mandatory = catalogue.HasMustUpdate() != 0;
    if (!platform::ui::ensureApplication()) return 1;
    CRkUserCtrlMsgBox notice;
    notice.m_bMustUpdate = mandatory ? 1 : 0;
    return notice.doModal() == platform::IDOK || mandatory ? 1 : 0;
}

}  // namespace teamlogin
