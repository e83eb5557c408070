/*
 * Compares the client's version with the one the server holds for a product and, when they differ,
 * tells the user and may open the download location. CheckVersion asks the server, builds the
 * message and hands an accepted location to OpenDownloadLocation. That method filters the location
 * and passes it to the installed opener, or to the desktop when none is set. The opener is shared
 * by the whole process and guarded by a mutex.
 */
#include "collab/client/CheckVersion.h"

#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "collab/common/strings/GbkText.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <mutex>

namespace teamlogin {

namespace {

constexpr char kMessageCaption[] = "Teamlogin";
// How long the detaching helper may take to hand the opener on.
constexpr uint32_t kOpenerStartMs = 5000;

std::mutex& OpenerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Read or replace the returned reference only while holding OpenerMutex.
LocationOpener& InstalledOpener() {
    static LocationOpener opener;
    return opener;
}

// "xdg-open <location>" in a session of its own, so that a browser it starts
// neither holds the caller up nor ends with it.
bool OpenWithDesktop(const std::string& location) {
    platform::ChildProcess::Options options;
    options.quiet = true;
    // "setsid -f" forks, so the starter ends without waiting for the browser. Its exit code
    // therefore tells that the opener was launched, not that the location was shown.
    const std::unique_ptr<platform::ChildProcess> starter =
        platform::ChildProcess::start("setsid", {"-f", "xdg-open", platform::gbkToUtf8(location)}, options);
    return starter && starter->wait(kOpenerStartMs) && starter->exitCode() == 0;
}

bool IsWebAddress(const std::string& location) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix(scheme);
        if (location.size() > prefix.size() && platform::equalsNoCaseGbk(location.substr(0, prefix.size()), prefix))
            return true;
    }
    return false;
}

std::string ServerText() {
    const LoginState& state = userservice::CurrentLoginState();
    return "(" + state.serverName + ":" + std::to_string(static_cast<int32_t>(state.serverPort)) + ")";
}

}  // namespace

void SetLocationOpener(LocationOpener opener) {
    std::lock_guard<std::mutex> lock(OpenerMutex());
    InstalledOpener() = std::move(opener);
}

bool OpenDownloadLocation(const std::string& location) {
    std::error_code ec;
    // With the error code, exists answers false on a failed lookup instead of throwing.
    const bool allowed = IsWebAddress(location) || (!location.empty() && std::filesystem::exists(platform::pathFromGbk(location), ec));
    if (!allowed) return false;
    LocationOpener opener;
    {
        std::lock_guard<std::mutex> lock(OpenerMutex());
        // The opener is copied under the lock and called after its release, so an opener that
        // itself calls SetLocationOpener does not deadlock.
        opener = InstalledOpener();
    }
    return opener ? opener(location) : OpenWithDesktop(location);
}

int CheckVersion(const std::string& productId, const std::string& clientVersion) {
    const std::string server = ServerText();
    std::string serverVersion;
    std::string installPath;
    std::string notes;
    if (userrequest::GetProductVersion(productId, serverVersion, installPath, notes) != 1) {
        const std::string text = "    检查" + server + "软件版本时, 在dbo.Teamadmin.CoVersion中\n找不到软件" + productId +
                                 "的版本记录 !";
        platform::messageBoxGbk(text, kMessageCaption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return 0;
    }
    // Only equality counts, not which side is newer: client "2.1" against server "2.0" is refused
    // just like "1.9".
    if (platform::equalsNoCaseGbk(clientVersion, serverVersion)) return 1;

    std::string text = "提示：\n\n    客户端版本( " + clientVersion + " ) 与服务端" + server + "版本( " + serverVersion +
                       " )不匹配，不能继续运行。\n";
    notes = gbktext::trim(notes);
    if (!notes.empty()) text += "    " + notes + "。\n\n";
    installPath = gbktext::trim(installPath);
    if (installPath.empty()) {
        text += "请安装新版本 !";
        platform::messageBoxGbk(text, kMessageCaption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return 0;
    }
    text += "    您可从“" + installPath + "”位置下载安装新版，是否现在就下载 ?\n";
    // The result is 0 whether or not the location opens, because the running client still has the
    // wrong version.
    if (platform::messageBoxGbk(text, kMessageCaption, platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES)
        OpenDownloadLocation(installPath);
    return 0;
}

}  // namespace teamlogin
