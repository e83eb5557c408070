#pragma once

#include <string>

// The logon account of the user running the program, in place of the Windows
// logon session. The domain comes from the settings store (in place of the
// registry's per-user "Volatile Environment"): value "USERDNSDOMAIN" names
// the DNS domain the account belongs to, "USERDOMAIN" the domain part of its
// account name. Neither is set by default: the account is then a local one.
namespace teamlogin {

// True when "USERDNSDOMAIN" of "Volatile Environment" holds a domain.
bool HasLogonDomain();

// The account in the SAM-compatible form "DOMAIN\user" (GBK): the domain
// part is "USERDOMAIN" of "Volatile Environment", else the host name, as for
// a local account; the user part is the login name of the process's user.
std::string LogonAccountName();

}  // namespace teamlogin
