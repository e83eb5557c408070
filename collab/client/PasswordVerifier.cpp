/*
 * Turns a password field into a storable text and checks a field against such a text.
 * MakePasswordVerifier draws a salt, derives the hash and writes count, salt and hash into one
 * line; CheckPasswordVerifier takes these parts out again, repeats the derivation with them and
 * compares the results. As the count is read from the text, kVerifierIterations can change while
 * verifiers stored earlier still match.
 */
#include "collab/client/PasswordVerifier.h"

#include "platform/os/TextCodec.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

namespace teamlogin {

namespace {

constexpr std::string_view kVerifierPrefix = "$pbkdf2-sha256$";
constexpr std::size_t kSaltBytes = 16;
// ParseVerifier demands exactly this length, so changing it makes stored salted verifiers fail.
constexpr std::size_t kHashBytes = 32;
// Bounds a stored verifier must keep, so that an edited file cannot make a
// check run for minutes.
constexpr int kMaxIterations = 10000000;
constexpr std::size_t kMaxSaltBytes = 64;

std::string ToHex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// Reads two digits a step, in either letter case. An odd length is refused first, as the last step
// would read past the view.
bool FromHex(std::string_view hex, std::vector<unsigned char>& bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // from_chars stops quietly at a character that is no digit: "4g" yields 4 with the end one
        // short, which only the end test catches.
        if (error != std::errc() || end != hex.data() + i + 2) return false;
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

bool Pbkdf2(std::string_view field, const std::vector<unsigned char>& salt, int iterations, unsigned char* hash) {
    return PKCS5_PBKDF2_HMAC(field.data(), static_cast<int>(field.size()), salt.data(), static_cast<int>(salt.size()),
                             iterations, EVP_sha256(), static_cast<int>(kHashBytes), hash) == 1;
}

// The parts of a salted verifier; false when it is not one or breaks a bound.
bool ParseVerifier(std::string_view text, int& iterations, std::vector<unsigned char>& salt,
                   std::vector<unsigned char>& hash) {
    if (text.substr(0, kVerifierPrefix.size()) != kVerifierPrefix) return false;
    text.remove_prefix(kVerifierPrefix.size());
    // For "200000$", 32 salt digits, "$" and 64 hash digits, first is 6 and second is 39, so the
    // salt text is 39 - 6 - 1 = 32 characters long.
    const std::size_t first = text.find('$');
    const std::size_t second = first == std::string_view::npos ? first : text.find('$', first + 1);
    if (second == std::string_view::npos) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + first, iterations);
    if (error != std::errc() || end != text.data() + first || iterations < 1 || iterations > kMaxIterations) return false;
    if (!FromHex(text.substr(first + 1, second - first - 1), salt) || salt.empty() || salt.size() > kMaxSaltBytes)
        return false;
    // A further "$" would land in the hash part, where FromHex rejects it.
    return FromHex(text.substr(second + 1), hash) && hash.size() == kHashBytes;
}

}  // namespace

std::string MakePasswordVerifier(std::string_view passwordField) {
    if (passwordField.empty()) return {};
    std::vector<unsigned char> salt(kSaltBytes);
    unsigned char hash[kHashBytes];
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !Pbkdf2(passwordField, salt, kVerifierIterations, hash))
        return {};
    std::string verifier = std::string(kVerifierPrefix) + std::to_string(kVerifierIterations) + "$" +
                           ToHex(salt.data(), salt.size()) + "$" + ToHex(hash, sizeof hash);
    // A plain memset of a buffer that is not read again may be optimized away; OPENSSL_cleanse is
    // not.
    OPENSSL_cleanse(hash, sizeof hash);
    return verifier;
}

bool CheckPasswordVerifier(std::string_view verifier, std::string_view passwordField) {
    if (verifier.empty() || passwordField.empty()) return false;
    int iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> stored;
    if (!ParseVerifier(verifier, iterations, salt, stored)) {
        // A text with the salted prefix that fails to parse is refused outright. Compared as plain
        // text, it would match a field that merely repeats the stored line.
        return !IsSaltedVerifier(verifier) && platform::equalsNoCaseGbk(verifier, passwordField);
    }
    unsigned char hash[kHashBytes];
    // The hash is compared only if the derivation succeeded, since it is unset otherwise.
    // CRYPTO_memcmp takes the same time wherever the first difference lies.
    const bool matches = Pbkdf2(passwordField, salt, iterations, hash) && CRYPTO_memcmp(hash, stored.data(), kHashBytes) == 0;
    OPENSSL_cleanse(hash, sizeof hash);
    return matches;
}

// Looks at the prefix alone, so a damaged salted verifier also gives true; CheckPasswordVerifier
// relies on this.
bool IsSaltedVerifier(std::string_view text) { return text.substr(0, kVerifierPrefix.size()) == kVerifierPrefix; }

}  // namespace teamlogin
