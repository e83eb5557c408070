/*
 * Keeps named secrets in the Secret Service when it answers and otherwise in a base64 text file.
 * Storing and finding try the service first and turn to the file when that does not succeed;
 * removing goes through both. File changes run through one path that locks the folder, reads the
 * entries, edits them in memory and replaces the file as a whole. A file that cannot be read in
 * full is never rewritten, so its contents are not lost. Buffers that held secrets are wiped along
 * the way.
 */
#include "platform/os/CredentialStore.h"

#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace platform {

void wipeText(std::string& text) {
    // Writes through a volatile pointer are not dropped by the optimizer, though nothing reads the
    // bytes again. The clearing comes last because the loop needs the old size.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

namespace credentials {

namespace {

// The largest credential file read; a larger one is taken as damaged.
constexpr off_t kMaxFileBytes = 4 * 1024 * 1024;

// The length 4 is given so that the NUL counts as one of the refused characters. A tab or line
// break in a name would split its line in the file wrongly.
bool IsValidName(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("\t\n\r\0", 4)) == std::string_view::npos;
}

// ---- The Secret Service -------------------------------------------------

const SecretSchema* Schema() {
    // The one attribute "entry" tells the items apart, so storing under a name already present
    // replaces that item. Changing the schema name or the attribute would leave stored items
    // unfound.
    static const SecretSchema schema = {
        "org.tarnel.RkStratahub.Credential",
        SECRET_SCHEMA_NONE,
        {{"entry", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// A session bus is named: the desktop session may offer a Secret Service.
bool SessionBusNamed() {
    // An address in the environment is taken at its word, without connecting; the socket in the
    // runtime folder is looked for only when there is none.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat info {};
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Frees the error on each way out of the functions below, whether or not the call set one.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
};

// The outcome of one call to the Secret Service.
enum class ServiceAnswer { Done, NotFound, Unavailable };

// Any failure counts as Unavailable, which sends storeSecret on to the file.
ServiceAnswer ServiceStore(const std::string& name, std::string_view secret) {
    if (!SessionBusNamed()) return ServiceAnswer::Unavailable;
    // The value takes its own copy of the bytes with their length, so a secret may hold NUL bytes.
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "application/octet-stream");
    const std::string label = "Strata: " + name;
    ErrorHolder holder;
    const gboolean stored = secret_password_store_binary_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                              value, nullptr, &holder.error, "entry", name.c_str(),
                                                              nullptr);
    secret_value_unref(value);
    return stored ? ServiceAnswer::Done : ServiceAnswer::Unavailable;
}

ServiceAnswer ServiceFind(const std::string& name, std::string& secret) {
    if (!SessionBusNamed()) return ServiceAnswer::Unavailable;
    ErrorHolder holder;
    SecretValue* value =
        secret_password_lookup_binary_sync(Schema(), nullptr, &holder.error, "entry", name.c_str(), nullptr);
    // A null value has two meanings: with an error set the service failed, without one it answered
    // that no such item exists.
    if (!value) return holder.error ? ServiceAnswer::Unavailable : ServiceAnswer::NotFound;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // The bytes belong to the value, so they are copied out before it is released.
    secret.assign(bytes, length);
    secret_value_unref(value);
    return ServiceAnswer::Done;
}

ServiceAnswer ServiceRemove(const std::string& name) {
    if (!SessionBusNamed()) return ServiceAnswer::Unavailable;
    ErrorHolder holder;
    const gboolean removed = secret_password_clear_sync(Schema(), nullptr, &holder.error, "entry", name.c_str(), nullptr);
    if (holder.error) return ServiceAnswer::Unavailable;
    return removed ? ServiceAnswer::Done : ServiceAnswer::NotFound;
}

// ---- The credential file ------------------------------------------------

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each group of three bytes gives four digits, and a short last group is filled with zero bits and
// "=". For "Hi", n is 2 and the group 0x486900, which gives the digits 18, 6 and 36 and one "=":
// "SGk=".
std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kBase64[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// Strict inverse of EncodeBase64: no white space or missing padding is accepted. Empty text gives
// an empty secret, not nullopt, so an entry with an empty secret survives a round trip.
std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        uint32_t group = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            uint32_t digit = 0;
            // Padding may stand only in the last two places of the last group, and no digit may
            // follow it. "SGk=" has one, so two bytes come out of that group.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++padding;
            } else if (const char* at = std::strchr(kBase64, c); c != '\0' && at && padding == 0) {
                digit = static_cast<uint32_t>(at - kBase64);
            } else {
                return std::nullopt;
            }
            group = (group << 6) | digit;
        }
        for (int k = 0; k < 3 - padding; ++k) out += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    }
    return out;
}

using Entries = std::map<std::string, std::string>;

// Holds an exclusive lock on the credential file's folder, so that two
// processes (or threads) never write the file over each other's changes.
class FileLock {
public:
    // The folder is locked and not the file, because each write puts a new file in place of the
    // old one and a lock on the old file would no longer keep others out. Each object opens its
    // own descriptor, so threads of one process exclude each other too. The call blocks until the
    // lock is free.
    explicit FileLock(const std::filesystem::path& folder) {
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock() {
        // Closing the descriptor releases the lock.
        if (m_fd >= 0) ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

bool EnsureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    createFolderPath(folder.parent_path());
    // When mkdir fails, the folder may have been made by another process in the meantime, so it is
    // looked at once more.
    return ::mkdir(folder.c_str(), 0700) == 0 || std::filesystem::is_directory(folder, ec);
}

// Reads the file's entries; false when the file exists but cannot be read
// as this user's credential file (another owner, not a regular file, too
// large, or a damaged line). A missing file holds no entries.
bool ReadEntries(Entries& entries) {
    entries.clear();
    const std::filesystem::path path = credentialFile();
    // With O_NOFOLLOW a symbolic link in the file's place makes the open fail with an error other
    // than ENOENT, so it is refused and not taken as a missing file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Only a missing file may count as empty. Were another failure to do so, EditFile would write
    // back a file without the entries it could not see.
    if (fd < 0) return errno == ENOENT;
    struct stat info {};
    std::string content;
    // The checks use the open descriptor, so they hold for the very file that is read below even
    // if the path is replaced meanwhile.
    bool good = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                info.st_size <= kMaxFileBytes;
    if (good) {
        content.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
            if (got < 0 && errno == EINTR) continue;
            // An end of file before the expected size leaves done short, and the file is then
            // refused.
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        good = done == content.size();
    }
    ::close(fd);
    std::size_t start = 0;
    while (good && start < content.size()) {
        std::size_t end = content.find('\n', start);
        // A last line without a line break is still read.
        if (end == std::string::npos) end = content.size();
        const std::string_view line(content.data() + start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const std::size_t tab = line.find('\t');
        std::optional<std::string> secret;
        if (tab != std::string_view::npos) secret = DecodeBase64(line.substr(tab + 1));
        // A line without a tab leaves secret unset. One bad line refuses the whole file, so that a
        // later write cannot silently drop it.
        if (!secret || !IsValidName(line.substr(0, tab))) {
            good = false;
            break;
        }
        // When a name occurs twice, the later line wins.
        entries[std::string(line.substr(0, tab))] = std::move(*secret);
        wipeText(*secret);
    }
    wipeText(content);
    if (!good) entries.clear();
    return good;
}

// Writes the entries through a private temporary file renamed over the
// credential file; an empty set removes the file. A credential file the user
// made read-only is neither replaced nor removed. False when not written.
bool WriteEntries(const Entries& entries) {
    const std::filesystem::path path = credentialFile();
    // This comes before the removal below, since unlink depends on the folder's permissions and
    // would not be stopped by a read-only file.
    if (isReadOnlyFile(path)) return false;
    if (entries.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    std::string content;
    for (const auto& [name, secret] : entries) content += name + "\t" + EncodeBase64(secret) + "\n";
    std::filesystem::path temporary;
    const int fd = createReplacement(path, temporary, NewFile::Private);
    if (fd < 0) {
        wipeText(content);
        return false;
    }
    // Sets the mode outright, so the umask has no say in it.
    bool written = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (written && done < content.size()) {
        const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
        // Nothing was written when a signal interrupts the call; a short write goes on from where
        // it stopped.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) written = false;
        else done += static_cast<std::size_t>(put);
    }
    wipeText(content);
    // The data must reach the disk before the file takes the final name, or a crash could leave an
    // incomplete file there.
    written = written && ::fsync(fd) == 0;
    if (::close(fd) != 0) written = false;
    if (written && !replaceFile(temporary, path)) written = false;
    // On failure the temporary file goes and the old credential file stays as it was.
    if (!written) ::unlink(temporary.c_str());
    return written;
}

// Changes the file's entries under the lock: `change` edits them and says
// whether anything changed. False when the file cannot be read or written.
template <class Change>
bool EditFile(Change change) {
    // The folder must exist before it can be locked, and the lock is held from the read to the end
    // of the write. Otherwise two writers could start from the same entries and the later one
    // would undo the earlier one's change.
    const std::filesystem::path folder = credentialFile().parent_path();
    if (!EnsureFolder(folder)) return false;
    const FileLock lock(folder);
    if (!lock.Held()) return false;
    Entries entries;
    if (!ReadEntries(entries)) return false;
    const bool changed = change(entries);
    // Without a change nothing is written and the answer is still true.
    const bool written = !changed || WriteEntries(entries);
    for (auto& entry : entries) wipeText(entry.second);
    return written;
}

// Takes no lock: writers rename a finished file into place, so a reader sees the old entries or
// the new ones. An unreadable file looks the same to the caller as a missing entry.
std::optional<std::string> FileFind(const std::string& name) {
    Entries entries;
    if (!ReadEntries(entries)) return std::nullopt;
    std::optional<std::string> secret;
    if (const auto it = entries.find(name); it != entries.end()) secret = it->second;
    for (auto& entry : entries) wipeText(entry.second);
    return secret;
}

bool FileRemove(const std::string& name) {
    std::error_code ec;
    // With no file there is nothing to remove, and returning here avoids creating the folder just
    // to lock it. symlink_status does not follow a link, so a dangling one still counts as
    // present.
    if (!std::filesystem::exists(std::filesystem::symlink_status(credentialFile(), ec))) return true;
    return EditFile([&name](Entries& entries) { return entries.erase(name) > 0; });
}

}  // namespace

bool storeSecret(std::string_view name, std::string_view secret) {
    if (!IsValidName(name)) return false;
    const std::string key(name);
    // The file's copy goes only after the service has taken the secret, so a failed store loses
    // nothing. The result is then that of the file removal.
    if (ServiceStore(key, secret) == ServiceAnswer::Done) return FileRemove(key);
    return EditFile([&](Entries& entries) {
        std::string& slot = entries[key];
        // The old secret is overwritten before the new one takes its place.
        wipeText(slot);
        slot.assign(secret);
        return true;
    });
}

std::optional<std::string> findSecret(std::string_view name) {
    if (!IsValidName(name)) return std::nullopt;
    const std::string key(name);
    std::string secret;
    // NotFound falls through to the file as well, since the secret may have been stored while no
    // service answered.
    if (ServiceFind(key, secret) == ServiceAnswer::Done) return secret;
    return FileFind(key);
}

bool removeSecret(std::string_view name) {
    if (!IsValidName(name)) return false;
    const std::string key(name);
    // Without a Secret Service there is nothing to remove from it.
    ServiceRemove(key);
    // The service's answer is not used; the result speaks for the file alone.
    return FileRemove(key);
}

Backend currentBackend() {
    if (!SessionBusNamed()) return Backend::File;
    ErrorHolder holder;
    // A named bus does not prove that a service answers on it, so a session is really opened. This
    // may block.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &holder.error);
    if (!service) return Backend::File;
    g_object_unref(service);
    return Backend::SecretService;
}

std::filesystem::path credentialFile() { return userConfigFolder() / "Strata" / "credentials"; }

}  // namespace credentials
}  // namespace platform
