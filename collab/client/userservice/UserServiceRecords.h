#pragma once

#include "collab/common/CTeamadminInfo.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

class CBqsDbRes;
class CUserServiceContext;

// The records the user service exchanges with the client's request layer:
// byte fields of exactly their size inside request and reply messages. Texts
// are zero-terminated GBK with zeros after the terminator (SetInfoText and
// GetInfoText of CTeamadminInfo.h), integers 32-bit little-endian, reserved
// bytes zero. A new record is all zero: DepartInfo info{}. The user record
// is CTeamadminInfo.

// An identifier entry: at most 14 characters and a terminator. The id lists
// of requests 1005 and 1031 are such entries back to back.
struct RkCoChar15 {
    char Text[15];
};

// A department (144 bytes).
struct DepartInfo {
    char UserGrpID[15];       // department id (at most 14)
    char UserGrpCode[25];     // code (at most 24)
    char UserGrpName[50];     // name (at most 49)
    char UserGrpDescrip[50];  // description (at most 49)
    int32_t IsDel;            // 1: deleted, else 0
};

// A manager: a user who manages one right type (76 bytes).
struct ManagerInfo {
    int32_t ManagerID;    // the row key
    char UserID[15];      // user id (at most 14)
    char UserName[51];    // user name (at most 50), joined from the user table
    char Reserved[2];     // zero
    int32_t RightType;
};

// One right of a role (48 bytes).
struct RightInfo {
    int32_t RightID1;
    int32_t RightID2;
    int32_t RightID3;
    int32_t RoleType;
    char RoleID[15];      // role id (at most 14)
    char Reserved1[1];    // zero
    int32_t RightType;
    int32_t RightValue;
    int32_t RightValueEx;
    char Reserved2[4];    // zero in records the service fills; never read
};

static_assert(sizeof(RkCoChar15) == 15);
static_assert(sizeof(DepartInfo) == 144);
static_assert(offsetof(DepartInfo, UserGrpCode) == 15 && offsetof(DepartInfo, UserGrpName) == 40);
static_assert(offsetof(DepartInfo, UserGrpDescrip) == 90 && offsetof(DepartInfo, IsDel) == 140);
static_assert(sizeof(ManagerInfo) == 76);
static_assert(offsetof(ManagerInfo, UserID) == 4 && offsetof(ManagerInfo, UserName) == 19);
static_assert(offsetof(ManagerInfo, Reserved) == 70 && offsetof(ManagerInfo, RightType) == 72);
static_assert(sizeof(RightInfo) == 48);
static_assert(offsetof(RightInfo, RoleType) == 12 && offsetof(RightInfo, RoleID) == 16);
static_assert(offsetof(RightInfo, RightType) == 32 && offsetof(RightInfo, RightValue) == 36);
static_assert(offsetof(RightInfo, RightValueEx) == 40 && offsetof(RightInfo, Reserved2) == 44);
static_assert(std::is_trivially_copyable_v<DepartInfo> && std::is_trivially_copyable_v<ManagerInfo> &&
              std::is_trivially_copyable_v<RightInfo> && std::is_trivially_copyable_v<RkCoChar15>);

// Record fillers: each zeroes the record and fills it from the current row of
// `res` (texts trimmed at both ends and cut to their fields, numbers read as
// atoi does, the deleted flags and the lock state 1 for any non-zero value).
// The context is not used. Each returns 1.

// User record; the password stays zero: no reply carries a stored password.
int FillUserInfo(const CUserServiceContext& context, const CBqsDbRes& res, CTeamadminInfo& info);
int FillDepartInfo(const CUserServiceContext& context, const CBqsDbRes& res, DepartInfo& info);
int FillMangerInfo(const CUserServiceContext& context, const CBqsDbRes& res, ManagerInfo& info);
int FillRightInfo(const CUserServiceContext& context, const CBqsDbRes& res, RightInfo& info);
// An identifier entry from the column `column` of the current row.
int FillIdEntry(const CUserServiceContext& context, const CBqsDbRes& res, const char* column, RkCoChar15& entry);

// The bounded text copy of the user client: writes `text` (up to its first
// zero byte) into `field`, which holds at least `maxLength` + 1 bytes: the
// whole text when it has at most `maxLength` bytes, else its first bytes up
// to `maxLength`, never cutting a GBK character; a terminating zero follows.
// 1 when the whole text fitted, 0 when it was cut or `field` is null.
int CopyTextToField(char* field, std::string_view text, std::size_t maxLength);
