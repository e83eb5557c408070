/*
 * Queues file pairs and runs them in batches over one libcurl handle, which also carries renames
 * and deletions. Open logs in and remembers the server; after that each request starts with
 * Prepare, which rebuilds the handle's options from the members, adds its own options and ends in
 * Run. The public calls return 0 and give the real result through their out pointer or
 * m_lastResult. Add calls check a pair and queue it even when refused, and the matching Pending
 * call empties that queue and records the outcomes. No lock guards this state, so calls on one
 * object must not overlap.
 */
#include "net/call/vivudev/CurlFtpComponent.h"

#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kResponseTimeoutSeconds = 60;
// There is no limit on the total time: a large file may take as long as it needs while bytes keep
// moving.
constexpr long kStallSeconds = 60;  // a transfer slower than 1 byte/s this long fails
// Bounds the recursion of DeleteFolderTree: the named folder is depth 0, depth 64 is still handled
// and depth 65 is refused.
constexpr int kMaxFolderDepth = 64;

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Overwrites a text that held a credential before it is released.
void Wipe(std::string& text) {
    // Writing through a volatile pointer keeps the optimizer from dropping stores to a buffer that
    // is about to be cleared. The loop must come before clear(), which sets the size to 0.
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

// An FTP command ends at its line break, so a name holding one would be cut short and its rest
// read as another command.
bool HoldsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool RequireTlsSetting() {
    // A missing setting counts as off, and so does any number but 1. Open reads it at each login,
    // so a change takes effect with the next one.
    std::optional<uint32_t> value = platform::SettingsStore::user().getNumber(L"ViVuDev\\Ftp", L"RequireTls");
    return value && *value == 1;
}

size_t AppendToText(char* data, size_t size, size_t count, void* text) {
    // libcurl takes a return value that differs from the bytes it offered as a write error and
    // stops the transfer, so the full count is returned.
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

// A file beside `target` (the end of its links) to write a download into:
// created exclusively, never through a link, with the mode of the file it
// replaces before any byte of the download is in it; null when none can be
// made.
FilePtr CreateBeside(const std::filesystem::path& target, std::filesystem::path& made) {
    const int fd = platform::createReplacement(target, made, platform::NewFile::Umask, ".~ftp.tmp");
    if (fd < 0) return FilePtr(nullptr, &std::fclose);
    std::FILE* file = ::fdopen(fd, "wb");
    // From here the stream owns the descriptor and fclose closes both. When fdopen fails, the
    // descriptor and the new file are still this function's to release.
    if (file != nullptr) return FilePtr(file, &std::fclose);
    ::close(fd);
    std::error_code ec;
    std::filesystem::remove(made, ec);
    return FilePtr(nullptr, &std::fclose);
}

}  // namespace

CurlFtpComponent::CurlFtpComponent() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_curl = curl_easy_init();
}

CurlFtpComponent::~CurlFtpComponent() {
    // Close leaves a fresh handle behind, so one more cleanup is needed, and it must come before
    // the global cleanup that pairs with the constructor's curl_global_init.
    Close();
    if (m_curl != nullptr) curl_easy_cleanup(m_curl);
    curl_global_cleanup();
}

std::string CurlFtpComponent::RelativeServerPath(const std::string& name) {
    std::string path;
    std::string part;
    auto flush = [&] {
        // Leading, doubled and trailing separators all meet an empty part here and add nothing.
        // "a/b/" gives "a/b", which matters because Prepare takes a trailing "/" for a folder;
        // "//" gives an empty path, which callers refuse.
        if (part.empty()) return;
        if (!path.empty()) path += '/';
        path += part;
        part.clear();
    };
    for (char c : name) {
        if (c == '\\' || c == '/') {
            flush();
        } else {
            part += c;
        }
    }
    flush();
    return path;
}

int32_t CurlFtpComponent::Open(const char* host, uint16_t port, const char* user, const char* password) {
    // Any earlier session ends first, even if this login then fails. Queued pairs are left alone.
    Close();
    if (m_curl == nullptr) return CURLE_FAILED_INIT;
    if (host == nullptr || host[0] == '\0') return kBadName;
    m_host = host;
    m_port = port != 0 ? port : 21;
    m_user = user ? user : "";
    m_password = password ? password : "";
    m_requireTls = RequireTlsSetting();
    m_open = true;
    // Logging in is the check: the root folder is entered, nothing transferred.
    if (!Prepare("")) {
        Close();
        return kBadName;
    }
    // Without a body libcurl connects, logs in and stops before any transfer, so a wrong password
    // shows up here and not in the first batch.
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    const int32_t result = Run();
    if (result != 0) {
        Close();
        return result;
    }
    const char* entry = nullptr;
    // The returned text belongs to the handle, so it is copied. If the server names no folder,
    // m_entryPath stays empty and CommandPath falls back to relative names.
    if (curl_easy_getinfo(m_curl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry != nullptr) m_entryPath = entry;
    return 0;
}

std::string CurlFtpComponent::CommandPath(const std::string& relative) const {
    if (m_entryPath.empty()) return relative;
    // With the login folder "/home/u", "a/b" becomes "/home/u/a/b"; with "/" it becomes "/a/b",
    // without a doubled slash.
    return m_entryPath.back() == '/' ? m_entryPath + relative : m_entryPath + "/" + relative;
}

void CurlFtpComponent::Close() {
    Wipe(m_password);
    Wipe(m_user);
    m_host.clear();
    m_entryPath.clear();
    m_open = false;
    if (m_curl != nullptr) {
        // A new handle drops the connection and every option that held a credential.
        curl_easy_cleanup(m_curl);
        m_curl = curl_easy_init();
    }
}

bool CurlFtpComponent::Prepare(const std::string& path) {
    // A reset drops the options of the previous request, such as UPLOAD, NOBODY or a custom
    // command, but keeps the live connection, so the next request need not log in again. Options
    // set before Prepare are lost.
    curl_easy_reset(m_curl);
    CURLU* url = curl_url();
    if (url == nullptr) return false;
    std::string text;
    // Building the URL from parts lets libcurl encode the path: "a b" becomes "a%20b", and "?" or
    // "#" in a name stays part of the path while "/" still separates. FTP URLs are read from the
    // login folder, so the one leading "/" does not mean the server's root.
    bool ok = curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_HOST, m_host.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PORT, std::to_string(m_port).c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PATH, ("/" + path).c_str(), CURLU_URLENCODE) == CURLUE_OK;
    char* formed = nullptr;
    if (ok && curl_url_get(url, CURLUPART_URL, &formed, 0) == CURLUE_OK) text = formed;
    curl_free(formed);
    curl_url_cleanup(url);
    if (text.empty()) return false;
    // libcurl copies string options, so the local text may go out of scope after this call.
    curl_easy_setopt(m_curl, CURLOPT_URL, text.c_str());
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.c_str());
    curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.c_str());
    curl_easy_setopt(m_curl, CURLOPT_USE_SSL, m_requireTls ? static_cast<long>(CURLUSESSL_ALL)
                                                            : static_cast<long>(CURLUSESSL_TRY));
    // Keeps libcurl from using signals for its timeouts, which would disturb a process with
    // several threads.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutSeconds);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    // Passive mode is libcurl's default. "-" asks for active mode, where the server connects back
    // to this machine's default address.
    if (!m_passive) curl_easy_setopt(m_curl, CURLOPT_FTPPORT, "-");
    if (!m_binary) curl_easy_setopt(m_curl, CURLOPT_TRANSFERTEXT, 1L);
    return true;
}

// libcurl's error numbers lie well below 1000, so they cannot be confused with the component's own
// results.
int32_t CurlFtpComponent::Run() { return static_cast<int32_t>(curl_easy_perform(m_curl)); }

int32_t CurlFtpComponent::Quote(const std::vector<std::string>& commands) {
    if (!Prepare("")) return kBadName;
    curl_slist* list = nullptr;
    // The commands go out in order on one connection, and the first one the server refuses ends
    // the request without sending the rest. RenameServerFile relies on this, since RNTO has to
    // follow its RNFR directly.
    for (const std::string& command : commands) list = curl_slist_append(list, command.c_str());
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_curl, CURLOPT_QUOTE, list);
    const int32_t result = Run();
    // libcurl keeps only a pointer to the list, so it must live until Run returns and be detached
    // before it is freed.
    curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(list);
    return result;
}

int32_t CurlFtpComponent::Upload(const std::string& localPath, const std::string& serverPath) {
    const std::string path = RelativeServerPath(serverPath);
    if (path.empty()) return kBadName;
    const std::filesystem::path local = platform::pathFromText(localPath);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(local, ec);
    // A failed size query leaves a null stream, so a missing file and one that cannot be opened
    // both end as kLocalFileError before the server is contacted.
    FilePtr in(ec ? nullptr : std::fopen(local.c_str(), "rb"), &std::fclose);
    if (!in) return kLocalFileError;
    if (!Prepare(path)) return kBadName;
    curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
    // With no read callback set, libcurl reads this FILE* with fread, so `in` must stay open until
    // Run returns.
    curl_easy_setopt(m_curl, CURLOPT_READDATA, in.get());
    curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(m_curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
    return Run();
}

int32_t CurlFtpComponent::Download(const std::string& localPath, const std::string& serverPath) {
    const std::string path = RelativeServerPath(serverPath);
    if (path.empty() || localPath.empty()) return kBadName;
    const std::filesystem::path target = platform::pathFromText(localPath);
    std::filesystem::path partial;
    FilePtr out = CreateBeside(target, partial);
    if (!out) return kLocalFileError;
    int32_t result = kBadName;
    if (Prepare(path)) {
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, out.get());
        result = Run();
    }
    // Buffered bytes may meet a full disk only now. Flushing and syncing before the rename means
    // the old target is given up only for data that has reached the disk.
    const bool written = std::fflush(out.get()) == 0 && ::fsync(fileno(out.get())) == 0;
    out.reset();
    std::error_code ec;
    // The local error is reported only when the transfer itself succeeded, so a server error is
    // never hidden by it. On every failure the partial file is removed and the target is not
    // replaced.
    if (result == 0 && !written) result = kLocalFileError;
    // A target the user made read-only is kept.
    if (result == 0 && !platform::replaceFile(partial, target)) result = kLocalFileError;
    if (result != 0) std::filesystem::remove(partial, ec);
    return result;
}

int32_t CurlFtpComponent::Copy(const std::string& source, const std::string& target) {
    const std::string from = RelativeServerPath(source);
    const std::string to = RelativeServerPath(target);
    if (from.empty() || to.empty()) return kBadName;
    // FTP has no copy: the file passes through an unnamed temporary file.
    FilePtr buffer(std::tmpfile(), &std::fclose);
    if (!buffer) return kLocalFileError;
    if (!Prepare(from)) return kBadName;
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, buffer.get());
    int32_t result = Run();
    if (result != 0) return result;
    if (std::fflush(buffer.get()) != 0) return kLocalFileError;
    // The file was written from its start without gaps, so the position is its length: after 5000
    // bytes ftell gives 5000, the size announced for the upload. Reading then has to begin again
    // at the front.
    const long size = std::ftell(buffer.get());
    std::rewind(buffer.get());
    if (size < 0 || !Prepare(to)) return kLocalFileError;
    curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_curl, CURLOPT_READDATA, buffer.get());
    curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(m_curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
    return Run();
}

int32_t CurlFtpComponent::ListFolder(const std::string& folder, std::string& listing) {
    // The trailing "/" makes libcurl enter the folder and list it, and the custom request sends
    // MLSD in place of its usual listing command. The reply is appended, so the caller passes an
    // empty text.
    if (!Prepare(folder + "/")) return kBadName;
    curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, "MLSD");
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &AppendToText);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &listing);
    return Run();
}

// Works from the leaves up: files and subfolders go first, then the folder itself. The first
// failure stops the walk, and what was deleted before it stays deleted.
int32_t CurlFtpComponent::DeleteFolderTree(const std::string& folder, int depth) {
    if (depth > kMaxFolderDepth) return kBadName;
    std::string listing;
    // A server without MLSD gets a plain RMD, which removes an empty folder.
    if (ListFolder(folder, listing) == 0) {
        std::size_t start = 0;
        while (start < listing.size()) {
            std::size_t end = listing.find('\n', start);
            if (end == std::string::npos) end = listing.size();
            std::string line = listing.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // "fact=value;fact=value; name"
            const std::size_t gap = line.find("; ");
            if (gap == std::string::npos) continue;
            // For "type=dir;size=0; old files" the gap is at 15: the facts become
            // "type=dir;size=0;" and the name "old files". Keeping the last ";" lets "type=dir;"
            // match as the final fact too. The entries for the folder itself and its parent,
            // "type=cdir;" and "type=pdir;", match neither test and are passed over.
            std::string facts = line.substr(0, gap + 1);
            // Facts may come in any case, so they are compared in lower case; the name keeps its
            // own.
            for (char& c : facts) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::string name = line.substr(gap + 2);
            if (name.empty() || name == "." || name == ".." || HoldsLineBreak(name)) continue;
            const std::string child = folder + "/" + name;
            int32_t result = 0;
            if (facts.find("type=dir;") != std::string::npos) {
                result = DeleteFolderTree(child, depth + 1);
            } else if (facts.find("type=file;") != std::string::npos) {
                result = Quote({"DELE " + CommandPath(child)});
            }
            if (result != 0) return result;
        }
    }
    return Quote({"RMD " + CommandPath(folder)});
}

CurlFtpComponent::Pairs& CurlFtpComponent::PendingOf(Job job) {
    return job == Job::Upload ? m_uploads : job == Job::Download ? m_downloads : m_copies;
}

int32_t CurlFtpComponent::AddPair(Job job, const char* first, const char* second) {
    // For uploads and downloads `first` is the local path and `second` the server path; for copies
    // both are server paths.
    Pending pair{first ? first : "", second ? second : "", 0};
    const bool serverSource = job == Job::Copy;
    std::error_code ec;
    if (!m_open) {
        pair.refusal = kNotLoggedIn;
    } else if (pair.first.empty() || RelativeServerPath(pair.second).empty() || HoldsLineBreak(pair.second) ||
               (serverSource && (RelativeServerPath(pair.first).empty() || HoldsLineBreak(pair.first)))) {
        pair.refusal = kBadName;
    } else if (job == Job::Upload && !std::filesystem::is_regular_file(platform::pathFromText(pair.first), ec)) {
        pair.refusal = kLocalFileError;
    }
    // An accepted pair sets this to 0, so LastResult tells about the latest add only until the
    // next one.
    m_lastResult = pair.refusal;
    PendingOf(job).push_back(std::move(pair));
    return 0;
}

int32_t CurlFtpComponent::RunPending(Job job, int32_t* count) {
    Pairs batch;
    // The queue is emptied before anything runs, so failed pairs are not tried again by the next
    // call.
    batch.swap(PendingOf(job));
    m_outcomes.clear();
    int32_t transferred = 0;
    int32_t firstError = 0;
    for (const Pending& pair : batch) {
        // A pair accepted earlier can still find the session closed, for instance after a failed
        // new login, and then counts as not logged in.
        int32_t result = pair.refusal != 0 ? pair.refusal : m_open ? 0 : kNotLoggedIn;
        if (result == 0) {
            result = job == Job::Upload     ? Upload(pair.first, pair.second)
                     : job == Job::Download ? Download(pair.first, pair.second)
                                            : Copy(pair.first, pair.second);
        }
        // Outcomes are kept under the pair's first name, so if two pairs share it the later one
        // stands.
        m_outcomes[pair.first] = result == 0 ? 1 : 0;
        if (result == 0) {
            ++transferred;
        } else if (firstError == 0) {
            // A failure does not stop the batch. If the first of three pairs succeeds, the second
            // was refused with 1001 and the third fails with 78, the count is 1 and m_lastResult
            // is 1001. An empty batch gives 0 for both.
            firstError = result;
        }
    }
    m_lastResult = firstError;
    if (count != nullptr) *count = transferred;
    return 0;
}

int32_t CurlFtpComponent::Login(const char* host, uint16_t port, const char* user, const char* password,
                                int32_t* result) {
    const int32_t r = Open(host, port, user, password);
    m_lastResult = r;
    if (result != nullptr) *result = r;
    return 0;
}

int32_t CurlFtpComponent::AddServer(const char* host, uint16_t port, const char* user, const char* password,
                                    int32_t* result) {
    // There is no list of servers: this replaces the current session just as Login does.
    return Login(host, port, user, password, result);
}

int32_t CurlFtpComponent::Logout(int32_t* result) {
    Close();
    // Pairs not yet run are dropped here, while the outcomes and last result of earlier work can
    // still be read.
    m_uploads.clear();
    m_downloads.clear();
    m_copies.clear();
    if (result != nullptr) *result = 0;
    return 0;
}

int32_t CurlFtpComponent::AddUploadPair(const char* first, const char* second) {
    return AddPair(Job::Upload, first, second);
}

int32_t CurlFtpComponent::UploadPending(int32_t, int32_t* count) { return RunPending(Job::Upload, count); }

int32_t CurlFtpComponent::AddDownloadPair(const char* first, const char* second) {
    return AddPair(Job::Download, first, second);
}

int32_t CurlFtpComponent::DownloadPending(int32_t, int32_t, int32_t* count) {
    return RunPending(Job::Download, count);
}

int32_t CurlFtpComponent::AddCopyPair(const char* source, const char* target) {
    return AddPair(Job::Copy, source, target);
}

int32_t CurlFtpComponent::CopyPending(int32_t, int32_t* count) { return RunPending(Job::Copy, count); }

int32_t CurlFtpComponent::RenameServerFile(const char* oldName, const char* newName, int32_t* result) {
    const std::string from = RelativeServerPath(oldName ? oldName : "");
    const std::string to = RelativeServerPath(newName ? newName : "");
    int32_t r = kNotLoggedIn;
    if (m_open) {
        // Results of renames and deletions go only to `result`; LastResult does not show them.
        r = from.empty() || to.empty() || HoldsLineBreak(from + to) ? kBadName : Quote({"RNFR " + CommandPath(from), "RNTO " + CommandPath(to)});
    }
    if (result != nullptr) *result = r;
    return 0;
}

int32_t CurlFtpComponent::DeleteServerFile(const char* name, int32_t* result) {
    const std::string path = RelativeServerPath(name ? name : "");
    int32_t r = kNotLoggedIn;
    if (m_open) r = path.empty() || HoldsLineBreak(path) ? kBadName : Quote({"DELE " + CommandPath(path)});
    if (result != nullptr) *result = r;
    return 0;
}

int32_t CurlFtpComponent::DeleteServerFolder(const char* name, int32_t* result) {
    const std::string path = RelativeServerPath(name ? name : "");
    int32_t r = kNotLoggedIn;
    // A null name or one made of separators alone is an empty path here and is refused before any
    // listing or deletion starts.
    if (m_open) r = path.empty() || HoldsLineBreak(path) ? kBadName : DeleteFolderTree(path, 0);
    if (result != nullptr) *result = r;
    return 0;
}

int32_t CurlFtpComponent::FileOutcome(const char* name, int32_t* outcome) {
    // The name must be spelled as it was given to the add call, and it is looked up in the latest
    // batch of any kind. A name not found there gives 0, the same as a failed transfer.
    const auto found = m_outcomes.find(name ? name : "");
    if (outcome != nullptr) *outcome = found == m_outcomes.end() ? 0 : found->second;
    return 0;
}

int32_t CurlFtpComponent::LastResult(int32_t* result) {
    if (result != nullptr) *result = m_lastResult;
    return 0;
}

int32_t CurlFtpComponent::SetFirstSwitch(bool on) {
    // Read by Prepare, so it applies from the next request on, and it survives a logout.
    m_passive = on;
    return 0;
}

int32_t CurlFtpComponent::SetSecondSwitch(bool on) {
    m_binary = on;
    return 0;
}

// The module's factory.
extern "C" __attribute__((visibility("default"))) IFtpComponent* CreateFtpComponent() {
    // Gives null instead of throwing when memory runs out, since an exception should not cross the
    // C interface. The caller owns the object.
    return new (std::nothrow) CurlFtpComponent();
}
