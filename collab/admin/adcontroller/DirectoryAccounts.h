#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The account listing of the directory controller: the user accounts of a
// domain, read over LDAP from the domain's directory (an Active Directory
// domain controller or any LDAP server with person entries).
namespace adcontroller {

// The results the listing answers with: 0 or more is success; a failure is
// the negative error code (an HRESULT, as the domain services give them)
// whose text the domain import shows.
inline constexpr int32_t kNoSuchDomain = static_cast<int32_t>(0x8007054Bu);      // unreachable or unknown domain
inline constexpr int32_t kLogonFailure = static_cast<int32_t>(0x8007052Eu);      // the bind was refused
inline constexpr int32_t kAccessDenied = static_cast<int32_t>(0x80070005u);      // the account may not list users
inline constexpr int32_t kNoSuchObject = static_cast<int32_t>(0x80072030u);      // the search base does not exist
inline constexpr int32_t kUntrustedServer = static_cast<int32_t>(0x80090325u);   // the server's TLS certificate failed
inline constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x80070008u);
inline constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kUnspecifiedFailure = static_cast<int32_t>(0x80004005u);

// Where and as whom the directory is read. The values come from the
// settings store, key path "Teamadmin\Directory" of the user's settings:
// "Server" (an LDAP URI such as "ldap://dc1.corp.example.com" or
// "ldaps://...:636"; default "ldap://<domain>"), "BaseDN" (default the
// domain's DNS labels as "DC=corp,DC=example,DC=com") and "BindDN" (the
// account the listing binds as; empty: an anonymous bind). The bind
// password is never a setting: it is the credential-store entry
// "RkAdSecurityController:<BindDN>".
struct DirectorySettings {
    std::string uri;     // UTF-8
    std::string baseDn;  // UTF-8
    std::string bindDn;  // UTF-8
    // The name of the credential-store entry that holds the bind password.
    std::string PasswordEntry() const { return "RkAdSecurityController:" + bindDn; }
};

// One listed account: its login name (sAMAccountName, else uid) and display
// name (displayName, else cn; empty when the entry has neither). UTF-8.
struct DirectoryAccount {
    std::string account;
    std::string displayName;
};

// The settings for `domain` (UTF-8, a DNS or NetBIOS name): the stored ones,
// the defaults drawn from the domain name where a value is not set.
DirectorySettings SettingsForDomain(const std::string& domain);

// "DC=" parts of a DNS domain name ("corp.example.com" gives
// "DC=corp,DC=example,DC=com"); empty for an empty name.
std::string BaseDnOfDomain(const std::string& domain);

// Lists the directory's user accounts whose login name matches `pattern`
// (UTF-8; "*" matches any run of characters, everything else stands for
// itself): binds (after StartTLS when the server offers it and the URI is
// not already ldaps), searches the base's subtree page by page and appends
// the accounts to `accounts`. Answers the number of accounts, or one of the
// negative codes above; `bindPassword` is used for the bind and nothing else.
int32_t ListDirectoryAccounts(const DirectorySettings& settings, const std::string& bindPassword,
                              const std::string& pattern, std::vector<DirectoryAccount>& accounts);

// The listing as ListADUser gives it: one account a line ("\n" between
// lines), the login name, a comma and the display name, in GBK. Accounts
// whose login name GBK cannot hold exactly, or that holds a comma or a line
// break, are left out; commas and line breaks inside a display name become
// a full-width comma and spaces.
std::string ListingText(const std::vector<DirectoryAccount>& accounts);

// The LDAP filter value for `pattern`: "*" kept as the wildcard, the other
// special characters of a filter ( ) \ * NUL escaped.
std::string FilterValue(const std::string& pattern);

}  // namespace adcontroller
