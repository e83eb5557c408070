/*
 * Turns database rows into the fixed-size records that travel in replies, and copies text into
 * bounded fields. Each filler first resets the record, then reads the columns of the current row
 * by name through small helpers for texts, numbers and flags. The fillers do not move the row
 * position, so the caller must place it before each call. Since the records are sent as raw bytes,
 * the reset also keeps old memory contents out of a message.
 */
#include "collab/client/userservice/UserServiceRecords.h"

#include "collab/common/strings/GbkText.h"
#include "net/call/BqsDbRes.h"
#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

#include <cstring>

namespace {

// The current row's value of `column`, trimmed at both ends.
std::string TrimmedColumn(const CBqsDbRes& res, const char* column) { return gbktext::trim(res[column]); }

int32_t IntColumn(const CBqsDbRes& res, const char* column) { return platform::readDecimalInt(res[column]); }

int32_t FlagColumn(const CBqsDbRes& res, const char* column) { return IntColumn(res, column) != 0 ? 1 : 0; }

}  // namespace

int FillUserInfo(const CUserServiceContext&, const CBqsDbRes& res, CTeamadminInfo& info) {
    // Fields that no line below sets keep the zeros of this reset, so a record reused for a second
    // row carries nothing over from the first.
    info = CTeamadminInfo{};
    SetInfoText(info.UserID, TrimmedColumn(res, "SU_UserID"));
    SetInfoText(info.UserCode, TrimmedColumn(res, "SU_UserCode"));
    SetInfoText(info.UserName, TrimmedColumn(res, "SU_UserName"));
    SetInfoText(info.LoginName, TrimmedColumn(res, "SU_LoginName"));
    SetInfoText(info.UserDescrip, TrimmedColumn(res, "SU_UserDescrip"));
    info.IsDel = FlagColumn(res, "SU_IsDel");
    // The machine columns have the prefix UI_ rather than SU_, so the query behind the row has to
    // supply both groups.
    SetInfoText(info.MAC, TrimmedColumn(res, "UI_MAC"));
    info.LockState = FlagColumn(res, "UI_LockState");
    return 1;
}

int FillDepartInfo(const CUserServiceContext&, const CBqsDbRes& res, DepartInfo& info) {
    info = DepartInfo{};
    SetInfoText(info.UserGrpID, TrimmedColumn(res, "UG_UserGrpID"));
    SetInfoText(info.UserGrpCode, TrimmedColumn(res, "UG_UserGrpCode"));
    SetInfoText(info.UserGrpName, TrimmedColumn(res, "UG_UserGrpName"));
    SetInfoText(info.UserGrpDescrip, TrimmedColumn(res, "UG_UserGrpDescrip"));
    info.IsDel = FlagColumn(res, "UG_IsDel");
    return 1;
}

int FillMangerInfo(const CUserServiceContext&, const CBqsDbRes& res, ManagerInfo& info) {
    info = ManagerInfo{};
    info.ManagerID = IntColumn(res, "ManagerID");
    SetInfoText(info.UserID, TrimmedColumn(res, "SU_UserID"));
    SetInfoText(info.UserName, TrimmedColumn(res, "SU_UserName"));
    info.RightType = IntColumn(res, "RightType");
    return 1;
}

int FillRightInfo(const CUserServiceContext&, const CBqsDbRes& res, RightInfo& info) {
    info = RightInfo{};
    info.RightID1 = IntColumn(res, "RightID1");
    info.RightID2 = IntColumn(res, "RightID2");
    info.RightID3 = IntColumn(res, "RightID3");
    info.RoleType = IntColumn(res, "RoleType");
    SetInfoText(info.RoleID, TrimmedColumn(res, "RoleID"));
    info.RightType = IntColumn(res, "RightType");
    info.RightValue = IntColumn(res, "RightValue");
    info.RightValueEx = IntColumn(res, "RightValueEx");
    return 1;
}

// The caller names the column, so one filler can serve id lists taken from differently named
// columns.
int FillIdEntry(const CUserServiceContext&, const CBqsDbRes& res, const char* column, RkCoChar15& entry) {
    entry = RkCoChar15{};
    SetInfoText(entry.Text, TrimmedColumn(res, column));
    return 1;
}

int CopyTextToField(char* field, std::string_view text, std::size_t maxLength) {
    if (!field) return 0;
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find('\0'));
    // With a limit of 3, a text of two double-byte characters is cut to 2 bytes, because byte 3
    // would be half a character.
    const std::size_t length = platform::gbkCutLength(text, maxLength);
    // The length is at most maxLength, so the terminator stays inside the promised maxLength + 1
    // bytes. Bytes after the terminator keep their old contents.
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
    // The comparison uses the text as shortened at its first zero byte, so anything behind that
    // byte does not count as cut.
    return length == text.size() ? 1 : 0;
}
