#pragma once

#include "collab/common/CTeamadminInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

// The login of the user client against the collaboration server, over TCP or,
// for a web server ("WEB_IIS"), over HTTP; the login through another system;
// the domain login; the offline login against the remembered logins; re-login
// and log-out. They keep the login state (LoginState.h). Results of a login:
//   1 logged in; 0 refused (the last error says why) or the other system
//   refused; -1 no reply from the transport; -4 "LOGEXIS"; -5 "SYSEXIS";
//   -6 "NODBUSER".
namespace teamlogin {

// Login markers in the user-id field of a login request: a domain login (the
// password field then carries the password as typed), and a login vouched
// for by another system (sent as a domain login). The second is longer than
// the field: its caller writes it on into the user-code field.
inline constexpr char kDomainMarker[] = "@LABLOGBYAD";
inline constexpr char kOtherSystemMarker[] = "LABLOGBYOTHERSYS";

// The core login with the caller's record (login name, password field,
// machine address, a marker or nothing in the user id); on success the
// record holds the server's record with the password field kept. A marker
// without a configured domain is refused locally (0, "域登陆失败"): no marker
// is ever sent then. `typedPassword` goes to the other-system library only.
int LoginToServer(CTeamadminInfo& user, int32_t subsystemId, const char* subsystemName,
                  std::string_view typedPassword);

// The offline login: 1 when the remembered logins hold the state's server
// with its port and the record's account with its password; the record then
// gets the remembered user id and name, and the transport the login values.
// Else 0 with the last error.
int OfflineLogin(CTeamadminInfo& user, int32_t subsystemId, const char* subsystemName);

// 1 when the remembered logins of `loginNo` hold `serverKey` with `port` and
// the account with a verifier of `passwordField`; the remembered address,
// user id and user name come out. Else 0.
int CheckOfflineAccount(const std::string& serverKey, uint32_t port, const std::string& loginName,
                        const std::string& passwordField, int32_t loginNo, std::string& address, std::string& userId,
                        std::string& userName);

// _UserLogIn: fills the record (login name, password field, machine
// address) and logs in, offline when `offline` is set; an unreachable server
// falls back to the offline login in login mode 0 (`offline` then tells
// whether that succeeded). The typed password and the login name are kept
// only when the login succeeds.
int UserLogIn(const char* loginName, const char* password, CTeamadminInfo& user, int32_t subsystemId,
              const char* subsystemName, int& offline);

// _CurUserReLogIn: logs the current user in again (no offline fallback).
int CurUserReLogIn(CTeamadminInfo& user, int32_t subsystemId, const char* subsystemName);

// _UserLogOut: wipes the typed password and makes both transports forget
// their login. 1.
int UserLogOut();

}  // namespace teamlogin
