#pragma once

#include "collab/client/TeamloginExport.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The logon account of the user running the program, in place of the Windows
// logon session. Whether the account belongs to a domain, and which, is read
// from the settings store first (in place of the registry's per-user
// "Volatile Environment"): value "USERDNSDOMAIN" names the DNS domain,
// "USERDOMAIN" the domain part of the account name. Where they are not set,
// the domain is the one this host is joined to, as its Kerberos, SSSD or
// Samba (winbind) configuration shows it; a host joined to none has local
// accounts only.
namespace teamlogin {

// The domain this host is joined to. GBK texts.
struct JoinedDomain {
    std::string dnsDomain;    // the Kerberos realm, such as "CORP.EXAMPLE.COM"
    std::string netbiosName;  // the domain part of account names, such as "CORP"
};

// The configuration files the joined domain is read from, in this order:
// the Kerberos files (default_realm of [libdefaults]), SSSD's (the first
// domain of [sssd] whose section names an "ad" or "ipa" provider or a
// krb5_realm) and Samba's (realm and workgroup of [global]).
struct DomainConfigFiles {
    std::vector<std::filesystem::path> kerberos;
    std::filesystem::path sssd;
    std::filesystem::path samba;
};

// The system's files: the list of KRB5_CONFIG (else /etc/krb5.conf),
// /etc/sssd/sssd.conf and /etc/samba/smb.conf.
TEAMLOGIN_API DomainConfigFiles SystemDomainConfigFiles();

// The files that HasLogonDomain and LogonAccountName read: the system's,
// unless SetDomainConfigFiles named others.
TEAMLOGIN_API DomainConfigFiles CurrentDomainConfigFiles();
// Names other files (tests); nullopt goes back to the system's.
TEAMLOGIN_API void SetDomainConfigFiles(std::optional<DomainConfigFiles> files);

// The domain the files show this host joined to; nullopt for none. Files
// that are missing or unreadable (SSSD's is often readable by root only)
// are passed over.
TEAMLOGIN_API std::optional<JoinedDomain> DetectJoinedDomain(const DomainConfigFiles& files);

// True when the account belongs to a domain: "USERDNSDOMAIN" of "Volatile
// Environment" holds one, or the host is joined to one.
TEAMLOGIN_API bool HasLogonDomain();

// The account in the SAM-compatible form "DOMAIN\user" (GBK): the domain
// part is "USERDOMAIN" of "Volatile Environment", else the joined domain's
// NetBIOS name, else the host name, as for a local account; the user part is
// the login name of the process's user without a domain that the name
// service put in it ("alice@corp.example.com" and "CORP\alice" give
// "alice").
TEAMLOGIN_API std::string LogonAccountName();

}  // namespace teamlogin
