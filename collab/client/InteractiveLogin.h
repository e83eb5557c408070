#pragma once

#include "collab/common/CTeamadminInfo.h"

#include <cstdint>
#include <string>

// The logins that show the login dialog (dialogs/CDlgLogIn.h).
namespace teamlogin {

// _InputAndLogIn: asks for the login parameters (or takes the saved ones
// with automatic login) and logs in until a login succeeds (1) or the user
// cancels or an updater was started (2). On cancel the record gets the
// remembered identity of the login name shown; after a success the new
// version check runs (unless the record's user name is "rkupco"), a login of
// number 5 must hold a subsystem-administrator entry, and the login is
// remembered for later offline logins (or, offline, the offline choice in the
// saved parameters). Failures are told in a message box.
int InputAndLogIn(int32_t loginNo, CTeamadminInfo& user, int32_t subsystemId, const char* subsystemName);

// _SetLogPara: the login dialog in its settings mode: 1 saved, 0 cancelled.
int SetLogPara(int32_t loginNo);

// After the logged-in user's password was changed: when the saved
// parameters of `loginNo` remember a password for `loginName` on `server`,
// they remember `passwordField` (the new digest) instead, kept as a
// remembered password is kept; 1 written, 0 when none was remembered for
// that account (nothing is written) or the save failed.
int ReplaceSavedPassword(int32_t loginNo, const std::string& server, const std::string& loginName,
                         const std::string& passwordField);

}  // namespace teamlogin
