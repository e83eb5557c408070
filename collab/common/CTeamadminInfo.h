#pragma once

#include "platform/os/TextCodec.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// The 288-byte record of a user: what a login sends to the server, what the
// server answers, and what the user service lists, adds and updates. It
// crosses libraries and the network as raw bytes, so its layout is fixed to
// the byte; every text is zero-terminated GBK inside its field, with zeros
// after the terminator. A new record is all zero: CTeamadminInfo info{}.
struct CTeamadminInfo {
    char UserID[15];       // user id (at most 14), or a login marker / empty in a login request
    char UserCode[26];     // user code (at most 25)
    char UserName[51];     // display name (at most 50)
    char LoginName[51];    // login name (at most 50)
    char UserPwd[33];      // 32 lower-case hexadecimal digits of the password's MD5 digest, or empty
    char UserDescrip[51];  // description (at most 50)
    char Reserved1[1];     // zero
    int32_t IsDel;         // 1: the user is suspended (deleted), else 0
    char MAC[51];          // machine address text (at most 50; twelve hexadecimal digits from a login)
    char Reserved2[1];     // zero
    int32_t LockState;     // 1: the user is bound to a machine, else 0
};

// The record travels byte for byte; the integers are little-endian, as on
// every machine this system runs on.
static_assert(std::endian::native == std::endian::little, "the user record holds little-endian integers");
static_assert(sizeof(CTeamadminInfo) == 288, "the user record is 288 bytes");
static_assert(std::is_trivially_copyable_v<CTeamadminInfo> && std::is_standard_layout_v<CTeamadminInfo>);
static_assert(offsetof(CTeamadminInfo, UserID) == 0);
static_assert(offsetof(CTeamadminInfo, UserCode) == 15);
static_assert(offsetof(CTeamadminInfo, UserName) == 41);
static_assert(offsetof(CTeamadminInfo, LoginName) == 92);
static_assert(offsetof(CTeamadminInfo, UserPwd) == 143);
static_assert(offsetof(CTeamadminInfo, UserDescrip) == 176);
static_assert(offsetof(CTeamadminInfo, IsDel) == 228);
static_assert(offsetof(CTeamadminInfo, MAC) == 232);
static_assert(offsetof(CTeamadminInfo, LockState) == 284);

// Writes `text` into a text field of the record: zero-fills the field and
// copies at most its size minus one bytes, never cutting a GBK character.
template <std::size_t N>
void SetInfoText(char (&field)[N], std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const std::size_t length = platform::gbkCutLength(text, N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), length);
}

// The text of a field of a received record, up to its terminator and never
// beyond the field.
template <std::size_t N>
std::string GetInfoText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
