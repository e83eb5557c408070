#include "collab/admin/adcontroller/DirectoryAccounts.h"

#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <ldap.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace adcontroller {

namespace {

constexpr wchar_t kSettingsPath[] = L"Teamadmin\\Directory";

// Seconds a connection attempt, and any one request, may take.
constexpr int kNetworkTimeoutSeconds = 10;
constexpr int kRequestTimeoutSeconds = 60;
// Entries asked for per page, and the most accounts one listing takes.
constexpr ber_int_t kPageSize = 500;
constexpr std::size_t kMaxAccounts = 200000;

constexpr char kStartTlsOid[] = "1.3.6.1.4.1.1466.20037";

// Person entries: Active Directory's users (without computers, which are
// users too) and the persons and accounts of the usual LDAP schemas.
constexpr char kPersonFilter[] =
    "(|(&(objectClass=user)(!(objectClass=computer)))(objectClass=inetOrgPerson)(objectClass=posixAccount))";

std::string SettingText(const wchar_t* name) {
    const std::optional<std::wstring> value = platform::SettingsStore::user().getString(kSettingsPath, name);
    return value ? platform::wideToUtf8(*value) : std::string();
}

// Writes a line for the administrator: what failed, never a secret.
void Report(const DirectorySettings& settings, const char* what, int code, LDAP* ld) {
    char* diagnostic = nullptr;
    if (ld) ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic);
    std::fprintf(stderr, "RkAdSecurityController: %s %s: %s%s%s\n", settings.uri.c_str(), what,
                 ldap_err2string(code), diagnostic && *diagnostic ? " - " : "", diagnostic ? diagnostic : "");
    if (diagnostic) ldap_memfree(diagnostic);
}

// The listing's code for an LDAP result code.
int32_t CodeOfLdapResult(int code) {
    switch (code) {
        case LDAP_SERVER_DOWN:
        case LDAP_CONNECT_ERROR:
        case LDAP_TIMEOUT:
        case LDAP_UNAVAILABLE:
        case LDAP_BUSY: return kNoSuchDomain;
        case LDAP_INVALID_CREDENTIALS: return kLogonFailure;
        case LDAP_INSUFFICIENT_ACCESS:
        case LDAP_INAPPROPRIATE_AUTH:
        case LDAP_STRONG_AUTH_REQUIRED:
        case LDAP_CONFIDENTIALITY_REQUIRED:
        case LDAP_UNWILLING_TO_PERFORM: return kAccessDenied;
        case LDAP_NO_SUCH_OBJECT:
        case LDAP_INVALID_DN_SYNTAX: return kNoSuchObject;
        case LDAP_NO_MEMORY: return kOutOfMemory;
        case LDAP_PARAM_ERROR:
        case LDAP_FILTER_ERROR: return kInvalidArgument;
        default: return kUnspecifiedFailure;
    }
}

struct Connection {
    LDAP* ld = nullptr;
    ~Connection() {
        if (ld) ldap_unbind_ext_s(ld, nullptr, nullptr);
    }
};

struct MessageHolder {
    LDAPMessage* message = nullptr;
    ~MessageHolder() {
        if (message) ldap_msgfree(message);
    }
};

// The first value of `attribute` in the entry, or empty.
std::string FirstValue(LDAP* ld, LDAPMessage* entry, const char* attribute) {
    berval** values = ldap_get_values_len(ld, entry, attribute);
    if (!values) return {};
    std::string text;
    if (values[0]) text.assign(values[0]->bv_val, values[0]->bv_len);
    ldap_value_free_len(values);
    return text.substr(0, text.find('\0'));
}

// What the server's root entry says of the StartTLS operation.
enum class StartTlsProbe { offered, notOffered, noAnswer };

// Reads the server's root entry, the first request a connection makes. A
// server that does not answer it within the connection's time (or cannot
// be reached) answers nothing later either: noAnswer, with the LDAP code in
// `code`.
StartTlsProbe ProbeStartTls(LDAP* ld, int& code) {
    const char* attributes[] = {"supportedExtension", nullptr};
    timeval timeout{kNetworkTimeoutSeconds, 0};
    MessageHolder result;
    code = ldap_search_ext_s(ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", const_cast<char**>(attributes), 0, nullptr,
                             nullptr, &timeout, 1, &result.message);
    if (code == LDAP_TIMEOUT || code == LDAP_SERVER_DOWN || code == LDAP_CONNECT_ERROR)
        return StartTlsProbe::noAnswer;
    if (code != LDAP_SUCCESS) return StartTlsProbe::notOffered;
    LDAPMessage* entry = ldap_first_entry(ld, result.message);
    if (!entry) return StartTlsProbe::notOffered;
    berval** values = ldap_get_values_len(ld, entry, "supportedExtension");
    bool offered = false;
    for (int i = 0; values && values[i]; ++i)
        offered = offered || std::string(values[i]->bv_val, values[i]->bv_len) == kStartTlsOid;
    if (values) ldap_value_free_len(values);
    return offered ? StartTlsProbe::offered : StartTlsProbe::notOffered;
}

bool IsPlainLdapUri(const std::string& uri) {
    return uri.size() >= 7 && platform::equalsNoCaseGbk(uri.substr(0, 7), "ldap://");
}

// Connects and binds; 0, or the listing's code of the failure.
int32_t Connect(const DirectorySettings& settings, const std::string& bindPassword, Connection& connection) {
    int code = ldap_initialize(&connection.ld, settings.uri.c_str());
    if (code != LDAP_SUCCESS) {
        Report(settings, "cannot be used", code, nullptr);
        return code == LDAP_NO_MEMORY ? kOutOfMemory : kNoSuchDomain;
    }
    const int version = LDAP_VERSION3;
    timeval network{kNetworkTimeoutSeconds, 0};
    timeval request{kRequestTimeoutSeconds, 0};
    ldap_set_option(connection.ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(connection.ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(connection.ld, LDAP_OPT_NETWORK_TIMEOUT, &network);
    ldap_set_option(connection.ld, LDAP_OPT_TIMEOUT, &request);

    // The password never travels in the clear when the server can encrypt,
    // and never to a server that did not answer: waiting for it to answer
    // the bind as well would only hold the user up again.
    const StartTlsProbe probe =
        IsPlainLdapUri(settings.uri) ? ProbeStartTls(connection.ld, code) : StartTlsProbe::notOffered;
    if (probe == StartTlsProbe::noAnswer) {
        Report(settings, "does not answer", code, connection.ld);
        return kNoSuchDomain;
    }
    if (probe == StartTlsProbe::offered) {
        // A server can still count the root entry's search as outstanding for
        // a moment after its result has come, and refuses StartTLS with an
        // operations error then (OpenLDAP's server does, on a busy machine):
        // the request is made again a few times before the server is refused.
        for (int attempt = 0;; ++attempt) {
            code = ldap_start_tls_s(connection.ld, nullptr, nullptr);
            if (code != LDAP_OPERATIONS_ERROR || attempt == 4) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20 << attempt));
        }
        if (code != LDAP_SUCCESS) {
            Report(settings, "StartTLS", code, connection.ld);
            return kUntrustedServer;
        }
    }

    berval credentials{static_cast<ber_len_t>(bindPassword.size()), const_cast<char*>(bindPassword.data())};
    code = ldap_sasl_bind_s(connection.ld, settings.bindDn.empty() ? nullptr : settings.bindDn.c_str(),
                            LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
    if (code != LDAP_SUCCESS) {
        Report(settings, "bind", code, connection.ld);
        return CodeOfLdapResult(code);
    }
    return 0;
}

void TakeAccounts(LDAP* ld, LDAPMessage* result, std::vector<DirectoryAccount>& accounts) {
    for (LDAPMessage* entry = ldap_first_entry(ld, result); entry; entry = ldap_next_entry(ld, entry)) {
        DirectoryAccount account;
        account.account = FirstValue(ld, entry, "sAMAccountName");
        if (account.account.empty()) account.account = FirstValue(ld, entry, "uid");
        if (account.account.empty()) continue;
        account.displayName = FirstValue(ld, entry, "displayName");
        if (account.displayName.empty()) account.displayName = FirstValue(ld, entry, "cn");
        accounts.push_back(std::move(account));
    }
}

// Searches one page; `cookie` carries the server's place from page to page
// (empty when the last page was read). 0 or a failure code.
int32_t SearchPage(const DirectorySettings& settings, LDAP* ld, const std::string& filter, berval& cookie,
                   std::vector<DirectoryAccount>& accounts) {
    const char* attributes[] = {"sAMAccountName", "uid", "displayName", "cn", nullptr};
    LDAPControl* pageControl = nullptr;
    int code = ldap_create_page_control(ld, kPageSize, &cookie, 0, &pageControl);
    if (code != LDAP_SUCCESS) return CodeOfLdapResult(code);
    LDAPControl* controls[] = {pageControl, nullptr};
    timeval timeout{kRequestTimeoutSeconds, 0};
    MessageHolder result;
    code = ldap_search_ext_s(ld, settings.baseDn.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(),
                             const_cast<char**>(attributes), 0, controls, nullptr, &timeout, 0, &result.message);
    ldap_control_free(pageControl);
    // A size limit still hands back the entries found so far.
    if (code != LDAP_SUCCESS && code != LDAP_SIZELIMIT_EXCEEDED) {
        Report(settings, "search", code, ld);
        return CodeOfLdapResult(code);
    }
    TakeAccounts(ld, result.message, accounts);

    ber_memfree(cookie.bv_val);
    cookie = berval{0, nullptr};
    if (code == LDAP_SIZELIMIT_EXCEEDED) return 0;
    int resultCode = LDAP_SUCCESS;
    LDAPControl** returned = nullptr;
    if (ldap_parse_result(ld, result.message, &resultCode, nullptr, nullptr, nullptr, &returned, 0) != LDAP_SUCCESS)
        return 0;
    if (LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr)) {
        ber_int_t estimate = 0;
        ldap_parse_pageresponse_control(ld, response, &estimate, &cookie);
    }
    ldap_controls_free(returned);
    return 0;
}

}  // namespace

std::string BaseDnOfDomain(const std::string& domain) {
    std::string base;
    std::size_t start = 0;
    while (start < domain.size()) {
        std::size_t end = domain.find('.', start);
        if (end == std::string::npos) end = domain.size();
        if (end > start) base += (base.empty() ? "DC=" : ",DC=") + domain.substr(start, end - start);
        start = end + 1;
    }
    return base;
}

DirectorySettings SettingsForDomain(const std::string& domain) {
    DirectorySettings settings;
    settings.uri = SettingText(L"Server");
    settings.baseDn = SettingText(L"BaseDN");
    settings.bindDn = SettingText(L"BindDN");
    if (settings.uri.empty()) settings.uri = "ldap://" + domain;
    if (settings.baseDn.empty()) settings.baseDn = BaseDnOfDomain(domain);
    return settings;
}

std::string FilterValue(const std::string& pattern) {
    std::string value;
    for (const char c : pattern) {
        if (c == '*') {
            value += '*';
        } else if (c == '(' || c == ')' || c == '\\' || c == '\0') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "\\%02x", static_cast<unsigned char>(c));
            value += escaped;
        } else {
            value += c;
        }
    }
    return value;
}

int32_t ListDirectoryAccounts(const DirectorySettings& settings, const std::string& bindPassword,
                              const std::string& pattern, std::vector<DirectoryAccount>& accounts) {
    // A named account without a password would be an unauthenticated bind,
    // which some servers let pass as anonymous.
    if (!settings.bindDn.empty() && bindPassword.empty()) {
        std::fprintf(stderr, "RkAdSecurityController: no password stored for %s\n", settings.bindDn.c_str());
        return kLogonFailure;
    }
    Connection connection;
    if (const int32_t failed = Connect(settings, bindPassword, connection)) return failed;

    const std::string value = FilterValue(pattern.empty() ? "*" : pattern);
    const std::string filter =
        std::string("(&") + kPersonFilter + "(|(sAMAccountName=" + value + ")(uid=" + value + ")))";
    const std::size_t before = accounts.size();
    berval cookie{0, nullptr};
    do {
        if (const int32_t failed = SearchPage(settings, connection.ld, filter, cookie, accounts)) {
            ber_memfree(cookie.bv_val);
            accounts.resize(before);
            return failed;
        }
    } while (cookie.bv_len > 0 && accounts.size() - before < kMaxAccounts);
    ber_memfree(cookie.bv_val);
    if (accounts.size() - before > kMaxAccounts) accounts.resize(before + kMaxAccounts);
    return static_cast<int32_t>(accounts.size() - before);
}

std::string ListingText(const std::vector<DirectoryAccount>& accounts) {
    std::string listing;
    for (const DirectoryAccount& account : accounts) {
        if (account.account.find_first_of(",\r\n") != std::string::npos) continue;
        const std::string name = platform::utf8ToGbk(account.account);
        if (platform::gbkToUtf8(name) != account.account) continue;
        std::string display;
        for (const char c : platform::utf8ToGbk(account.displayName)) {
            if (c == ',') {
                display += "\xA3\xAC";  // the full-width comma
            } else {
                display += (c == '\r' || c == '\n') ? ' ' : c;
            }
        }
        if (!listing.empty()) listing += '\n';
        listing += name + "," + display;
    }
    return listing;
}

}  // namespace adcontroller
