/*
 * Checks that texts stay within the fixed-size fields of CTeamadminInfo and that the record passes
 * through a message unchanged. SetInfoText cuts and zero-fills, GetInfoText stops at the field's
 * end, and the record then travels as one raw byte field, which makes its memory layout part of
 * the message format.
 */
#include "collab/common/CMsgContent.h"
#include "collab/common/CTeamadminInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(TeamadminInfo, TextsStayInsideTheirFieldsWithTheirTerminator) {
    CTeamadminInfo info{};
    SetInfoText(info.LoginName, std::string(50, 'n'));
    EXPECT_EQ(GetInfoText(info.LoginName), std::string(50, 'n'));
    EXPECT_EQ(info.LoginName[50], 0) << "a 50-character name keeps its terminator in the last byte";

    SetInfoText(info.UserName, std::string(60, 'u'));
    EXPECT_EQ(GetInfoText(info.UserName).size(), 50u);
    EXPECT_EQ(info.LoginName[0], 'n') << "the next field is untouched";

    // A GBK character that would straddle the limit is left out whole.
    std::string gbk = std::string(13, 'x') + "\xD6\xD0";  // 15 bytes
    SetInfoText(info.UserID, gbk);
    EXPECT_EQ(GetInfoText(info.UserID), std::string(13, 'x'));
    EXPECT_EQ(info.UserID[13], 0);
    EXPECT_EQ(info.UserID[14], 0);

    // A shorter text clears what a longer one left behind.
    SetInfoText(info.UserName, "ab");
    for (std::size_t i = 2; i < sizeof info.UserName; ++i) EXPECT_EQ(info.UserName[i], 0);

    // A received field without a terminator is read up to the field's end only.
    std::memset(info.MAC, 'f', sizeof info.MAC);
    EXPECT_EQ(GetInfoText(info.MAC).size(), 51u);
}

TEST(TeamadminInfo, TravelsByteForByteAsAMessageField) {
    CTeamadminInfo sent{};
    SetInfoText(sent.UserID, "@LABLOGBYAD");
    SetInfoText(sent.LoginName, "zhang");
    SetInfoText(sent.UserPwd, "900150983cd24fb0d6963f7d28e17f72");
    SetInfoText(sent.MAC, "001a2b3c4d5e");
    sent.IsDel = 1;
    sent.LockState = 1;

    CAutoBuf block(1024);
    CMsgContent msg(block);
    ASSERT_EQ(msg.WriteBytes(&sent, sizeof sent), 0);
    // Skips the message header and the field's 4-byte length, so the offsets below are those
    // inside the record.
    const unsigned char* field = block.GetBuffer() + 269 + 4;
    EXPECT_EQ(std::memcmp(field + 92, "zhang", 6), 0);
    EXPECT_EQ(field[228], 1);
    EXPECT_EQ(field[284], 1);
    EXPECT_EQ(std::memcmp(field + 232, "001a2b3c4d5e", 13), 0);

    CTeamadminInfo received;
    // The filler would show up in the comparison wherever the read left a byte unwritten.
    std::memset(&received, 0xEE, sizeof received);
    ASSERT_EQ(msg.ReadBytes(&received, sizeof received), 0);
    EXPECT_EQ(std::memcmp(&received, &sent, sizeof sent), 0) << "zero bytes after each text included";
}
