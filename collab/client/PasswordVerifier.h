#pragma once

#include "collab/client/TeamloginExport.h"

#include <string>
#include <string_view>

// The password verifiers of the remembered logins. A verifier is a salted
// slow hash of a login's password field (the digest the login sends), so that
// the file of remembered logins holds nothing a login could send:
// "$pbkdf2-sha256$<iterations>$<salt, hex>$<hash, hex>" (PBKDF2 with
// HMAC-SHA-256, a 16-byte random salt, a 32-byte hash). Files written by
// earlier versions hold the digest itself (32 hexadecimal digits) or other
// texts; those are compared as texts without regard to letter case.
namespace teamlogin {

// The iteration count of new verifiers.
inline constexpr int kVerifierIterations = 200000;

// A new verifier of `passwordField`; empty for an empty field (a directory
// login keeps none) or when no random salt can be had.
TEAMLOGIN_API std::string MakePasswordVerifier(std::string_view passwordField);

// True when `passwordField` matches the stored verifier. An empty verifier
// or field never matches.
TEAMLOGIN_API bool CheckPasswordVerifier(std::string_view verifier, std::string_view passwordField);

// True when `text` has the form of a new verifier (it may be longer than an
// old one).
TEAMLOGIN_API bool IsSaltedVerifier(std::string_view text);

}  // namespace teamlogin
