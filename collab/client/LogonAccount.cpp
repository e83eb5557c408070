#include "collab/client/LogonAccount.h"

#include "platform/os/IniFile.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

namespace teamlogin {

namespace {

constexpr wchar_t kVolatileEnvironment[] = L"Volatile Environment";
// The largest configuration file read.
constexpr std::uintmax_t kMaxConfigBytes = 1024 * 1024;
// How deep Kerberos include directives are followed.
constexpr int kMaxIncludeDepth = 4;

// Guards g_files, and is held only while the list is copied or replaced, not while configuration
// files are read.
std::mutex g_filesLock;
std::optional<DomainConfigFiles> g_files;

// An empty stored value counts as unset. Without that, a blank "USERDOMAIN" would give "\alice"
// instead of falling back to the joined domain.
std::optional<std::wstring> VolatileValue(const wchar_t* name) {
    std::optional<std::wstring> value = platform::SettingsStore::user().getString(kVolatileEnvironment, name);
    if (value && value->empty()) value.reset();
    return value;
}

// Uses the effective user, so a set-id process reports the account it acts as. found->pw_name
// points into the local buffer and must be copied into the returned string before the buffer goes.
// When there is no entry, or it does not fit in 4096 bytes, the number itself is the name, such as
// "1000".
std::string ProcessUserName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(::geteuid());
}

// The user part of a name that a domain's name service gave: "alice" of
// "alice@corp.example.com" and of "CORP\alice".
std::string AccountPart(std::string name) {
    // A name that starts with "@" is not cut, as that would leave nothing.
    if (const std::size_t at = name.find('@'); at != std::string::npos && at > 0) name.resize(at);
    if (const std::size_t slash = name.rfind('\\'); slash != std::string::npos) name.erase(0, slash + 1);
    return name;
}

std::string HostName() {
    char name[256] = {};
    // gethostname may leave a truncated name unterminated; the zeroed last byte, kept out of the
    // size passed, ends it in every case.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    std::string host = platform::utf8ToGbk(name);
    return host.substr(0, host.find('.'));
}

std::string Trim(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

// Changes ASCII letters only and ignores the locale, so the bytes of multibyte UTF-8 characters
// stay intact.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

// The "key = value" lines of a configuration file by section (both names
// in lower case; a later value replaces an earlier one). Lines starting
// with "#" or ";" are comments; Kerberos' "[section]*" marks are dropped.
// Kerberos' include directives are kept as keys of the section "" (only
// one of each kind is followed).
using Sections = std::map<std::string, std::map<std::string, std::string>>;

// Adds to the map it is given. Lines it cannot interpret are skipped; false comes only from a file
// that could not be read.
bool ReadSections(const std::filesystem::path& file, Sections& sections) {
    std::string bytes;
    if (!platform::readFileBytes(file, bytes, kMaxConfigBytes)) return false;
    std::string section;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // A last line without a newline is still read; start then passes the end and the loop
        // stops.
        if (end == std::string::npos) end = bytes.size();
        const std::string line = Trim(std::string_view(bytes).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // "[ Global ]" gives "global"; without a "]" the rest of the line is the name.
            section = Lower(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos && line.compare(0, 7, "include") == 0) {
            // "include FILE" and "includedir DIR" of Kerberos, kept apart
            // from the sections.
            const std::size_t space = line.find_first_of(" \t");
            // "includedir /etc/krb5.conf.d" becomes the key "includedir" of section "", whichever
            // section the line stands in, so KerberosRealm can find it.
            if (space != std::string::npos) sections[""][Lower(line.substr(0, space))] = Trim(line.substr(space + 1));
            continue;
        }
        if (equals == std::string::npos) continue;
        const std::string value = Trim(line.substr(equals + 1));
        // A "{" opens a group of relations (a realm's servers): not needed.
        if (value == "{") continue;
        sections[section][Lower(Trim(line.substr(0, equals)))] = value;
    }
    return true;
}

// A missing section, a missing key and a blank value all give "". Section and key must be passed
// in lower case, as ReadSections stores them.
std::string ValueOf(const Sections& sections, const std::string& section, const std::string& key) {
    const auto found = sections.find(section);
    if (found == sections.end()) return {};
    const auto value = found->second.find(key);
    return value == found->second.end() ? std::string() : value->second;
}

// default_realm of a Kerberos file, following its include directives.
std::string KerberosRealm(const std::filesystem::path& file, int depth) {
    Sections sections;
    // The first file has depth 0, so at most five levels are read. This also ends a chain of files
    // that include each other.
    if (depth > kMaxIncludeDepth || !ReadSections(file, sections)) return {};
    std::string realm = ValueOf(sections, "libdefaults", "default_realm");
    if (!realm.empty()) return realm;
    if (const std::string included = ValueOf(sections, "", "include"); !included.empty())
        realm = KerberosRealm(included, depth + 1);
    if (!realm.empty()) return realm;
    const std::string folder = ValueOf(sections, "", "includedir");
    if (folder.empty()) return {};
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With the error code, a folder that cannot be opened yields no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Kerberos reads names of letters, digits, "-" and "_", or ending in ".conf".
        const bool plain = std::all_of(name.begin(), name.end(),
                                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
        if (plain || (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0)) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the first file with a realm the same one on
    // every run.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files) {
        realm = KerberosRealm(path, depth + 1);
        if (!realm.empty()) return realm;
    }
    return {};
}

std::string FirstLabel(const std::string& name) { return Upper(name.substr(0, name.find('.'))); }

std::optional<JoinedDomain> SssdDomain(const std::filesystem::path& file) {
    Sections sections;
    if (file.empty() || !ReadSections(file, sections)) return std::nullopt;
    std::string domains = ValueOf(sections, "sssd", "domains");
    std::size_t start = 0;
    while (start < domains.size()) {
        std::size_t end = domains.find(',', start);
        if (end == std::string::npos) end = domains.size();
        const std::string name = Trim(std::string_view(domains).substr(start, end - start));
        start = end + 1;
        if (name.empty()) continue;
        // Lower case again, because the section names in the map are.
        const std::string section = "domain/" + Lower(name);
        const std::string provider = Lower(ValueOf(sections, section, "id_provider"));
        std::string realm = ValueOf(sections, section, "krb5_realm");
        if (realm.empty() && provider == "ad") realm = ValueOf(sections, section, "ad_domain");
        if (realm.empty() && provider == "ipa") realm = ValueOf(sections, section, "ipa_domain");
        // An "ad" or "ipa" domain without any realm key is its own realm: "corp.example.com" gives
        // "CORP.EXAMPLE.COM" and "CORP". With another provider the realm stays empty and the next
        // listed domain is tried.
        if (realm.empty() && (provider == "ad" || provider == "ipa")) realm = name;
        if (!realm.empty()) return JoinedDomain{Upper(realm), FirstLabel(realm)};
    }
    return std::nullopt;
}

std::optional<JoinedDomain> SambaDomain(const std::filesystem::path& file) {
    Sections sections;
    if (file.empty() || !ReadSections(file, sections)) return std::nullopt;
    const std::string realm = ValueOf(sections, "global", "realm");
    // A workgroup alone does not show a joined domain, since a standalone Samba server has one
    // too.
    if (realm.empty()) return std::nullopt;
    std::string workgroup = ValueOf(sections, "global", "workgroup");
    return JoinedDomain{Upper(realm), workgroup.empty() ? FirstLabel(realm) : Upper(workgroup)};
}

// The NetBIOS name Samba gives the realm, when its configuration names the
// same realm; else the realm's first label.
std::string NetbiosNameOf(const std::string& realm, const DomainConfigFiles& files) {
    // For realm "CORP.EXAMPLE.COM", a Samba file with the same realm and workgroup "CORPNT" gives
    // "CORPNT" rather than "CORP". SambaDomain returns upper case, so both sides must be.
    if (const std::optional<JoinedDomain> samba = SambaDomain(files.samba); samba && samba->dnsDomain == Upper(realm))
        return samba->netbiosName;
    return FirstLabel(realm);
}

}  // namespace

DomainConfigFiles SystemDomainConfigFiles() {
    DomainConfigFiles files;
    if (const char* list = std::getenv("KRB5_CONFIG"); list && *list) {
        std::string text = list;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find(':', start);
            if (end == std::string::npos) end = text.size();
            // Empty pieces are dropped: "/a::/b" gives two files.
            if (end > start) files.kerberos.emplace_back(text.substr(start, end - start));
            start = end + 1;
        }
    } else {
        files.kerberos.emplace_back("/etc/krb5.conf");
    }
    files.sssd = "/etc/sssd/sssd.conf";
    files.samba = "/etc/samba/smb.conf";
    return files;
}

DomainConfigFiles CurrentDomainConfigFiles() {
    std::lock_guard<std::mutex> lock(g_filesLock);
    return g_files ? *g_files : SystemDomainConfigFiles();
}

void SetDomainConfigFiles(std::optional<DomainConfigFiles> files) {
    std::lock_guard<std::mutex> lock(g_filesLock);
    g_files = std::move(files);
}

std::optional<JoinedDomain> DetectJoinedDomain(const DomainConfigFiles& files) {
    for (const std::filesystem::path& file : files.kerberos) {
        const std::string realm = KerberosRealm(file, 0);
        if (!realm.empty()) {
            const std::string dns = Upper(realm);
            // Conversion waits until NetbiosNameOf has compared the realm with Samba's, which is
            // still UTF-8.
            return JoinedDomain{platform::utf8ToGbk(dns), platform::utf8ToGbk(NetbiosNameOf(dns, files))};
        }
    }
    std::optional<JoinedDomain> domain = SssdDomain(files.sssd);
    if (!domain) domain = SambaDomain(files.samba);
    if (!domain) return std::nullopt;
    return JoinedDomain{platform::utf8ToGbk(domain->dnsDomain), platform::utf8ToGbk(domain->netbiosName)};
}

bool HasLogonDomain() {
    return VolatileValue(L"USERDNSDOMAIN").has_value() || DetectJoinedDomain(CurrentDomainConfigFiles()).has_value();
}

// Reads "USERDOMAIN", while HasLogonDomain reads "USERDNSDOMAIN". With only the former set on an
// unjoined host, the name carries that domain although HasLogonDomain is false.
std::string LogonAccountName() {
    std::string domain;
    if (const std::optional<std::wstring> set = VolatileValue(L"USERDOMAIN")) {
        domain = platform::wideToGbk(*set);
    } else if (const std::optional<JoinedDomain> joined = DetectJoinedDomain(CurrentDomainConfigFiles())) {
        // Already GBK from DetectJoinedDomain, so it must not be converted again.
        domain = joined->netbiosName;
    } else {
        domain = HostName();
    }
    return domain + "\\" + platform::utf8ToGbk(AccountPart(ProcessUserName()));
}

}  // namespace teamlogin
