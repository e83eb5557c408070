/*
 * Checks the conversion of records between their narrow form, with GBK texts, and their wide form,
 * with UTF-16 texts. The first two tests go through the table descriptions, using column offsets
 * and widths on raw byte buffers, so the round trip covers each table the schema lists. The last
 * test uses the typed functions for single record types and looks at numbers and times. Target
 * buffers are often filled with a pattern first, so that a byte the conversion fails to write
 * shows up.
 */
#include "RkSnTestRecords.h"
#include "WideRecordTestSupport.h"

#include "cloud/schema/RkSnFields.h"
#include "cloud/tables/RkSnConversions.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(RkSnRecordConversion, EveryRecordRoundTripsThroughItsWideForm) {
    for (const RkSnTable* table : rkSnTables()) {
        SCOPED_TRACE(table->name);
        std::vector<unsigned char> narrow(table->recordSize, 0);
        fillRecord(*table, narrow.data(), 1);
        std::vector<unsigned char> wide(rkSnWideRecordSize(*table), 0);
        rkSnRecordToWide(*table, narrow.data(), wide.data());
        // The 0xEE filling makes a field that the conversion skips differ from the source; a
        // zeroed buffer would hide a skipped field whose value is zero.
        std::vector<unsigned char> back(table->recordSize, 0xEE);
        rkSnRecordFromWide(*table, wide.data(), back.data());
        for (std::size_t i = 0; i < table->columnCount; ++i) {
            const RkSnColumn& column = table->columns[i];
            // Comparing column by column leaves out the alignment gaps between fields, which may
            // still hold 0xEE.
            EXPECT_EQ(std::memcmp(back.data() + column.offset, narrow.data() + column.offset, column.width), 0)
                << column.name;
            // The round trip alone would pass if both directions made the same mistake, so the
            // wide text is also checked by itself.
            if (column.kind == RkSnColumnKind::Text) {
                EXPECT_EQ(platform::utf16ToGbk(wideText(*table, wide.data(), column.name)),
                          rkSnGetText(narrow.data(), column))
                    << column.name;
            }
        }

        // A zero record overwrites every field of a filled one.
        const std::vector<unsigned char> zeroNarrow(table->recordSize, 0);
        // Starting from the filled wide record shows whether old text is left behind a new, empty
        // one. The whole buffer can be compared with zero because its gaps were zero from the
        // start.
        std::vector<unsigned char> zeroWide = wide;
        rkSnRecordToWide(*table, zeroNarrow.data(), zeroWide.data());
        EXPECT_EQ(zeroWide, std::vector<unsigned char>(wide.size(), 0));
        rkSnRecordFromWide(*table, zeroWide.data(), back.data());
        for (std::size_t i = 0; i < table->columnCount; ++i) {
            const RkSnColumn& column = table->columns[i];
            EXPECT_EQ(std::memcmp(back.data() + column.offset, zeroNarrow.data() + column.offset, column.width), 0)
                << column.name;
        }
    }
}

TEST(RkSnRecordConversion, WideTextsAreCutToTheNarrowFieldBetweenCharacters) {
    const std::u16string chinese25(25, u'中');
    // `stored` is what the narrow field holds afterwards, read back as UTF-16.
    struct Case {
        RkSnTableId table;
        const char* column;
        std::u16string wide;
        std::u16string stored;
    };
    // A ModelID holds 50 bytes of text and a Chinese character takes two, so 25 fit and a 26th is
    // dropped. With "a" in front, 24 characters make 49 bytes, and the next would need bytes 50
    // and 51, so it goes as a whole. PropDefine holds 1023 bytes, hence 511 characters (1022
    // bytes) out of 512. A character that the narrow text cannot hold becomes one "?", even where
    // it takes two UTF-16 units.
    const Case cases[] = {
        {RkSnTableId::RkSn_Model, "ModelID", u"a€b", u"a?b"},
        {RkSnTableId::RkSn_Model, "ModelID", u"x\U0001F600y", u"x?y"},
        {RkSnTableId::RkSn_Model, "ModelID", chinese25, chinese25},
        {RkSnTableId::RkSn_Model, "ModelID", chinese25 + u"中", chinese25},
        {RkSnTableId::RkSn_Model, "ModelID", u"a" + chinese25, u"a" + chinese25.substr(1)},
        {RkSnTableId::RkSn_Model, "ModelID", std::u16string(51, u'a'), std::u16string(50, u'a')},
        {RkSnTableId::RkSn_Model, "ModelName", std::u16string(32, u'名'), std::u16string(32, u'名')},
        {RkSnTableId::RkSn_Model, "ModelName", std::u16string(33, u'名'), std::u16string(32, u'名')},
        {RkSnTableId::RkSn_Model_Files, "FileName", std::u16string(255, u'f'), std::u16string(255, u'f')},
        {RkSnTableId::RkSn_ProjectUser, "UserName", std::u16string(26, u'用'), std::u16string(25, u'用')},
        {RkSnTableId::RkSn_PorpEx_Define, "PropDefine", std::u16string(1023, u'p'), std::u16string(1023, u'p')},
        {RkSnTableId::RkSn_PorpEx_Define, "PropDefine", std::u16string(512, u'义'), std::u16string(511, u'义')},
    };
    for (const Case& c : cases) {
        const RkSnTable& table = rkSnTable(c.table);
        SCOPED_TRACE(std::string(table.name) + "." + c.column + " of " + std::to_string(c.wide.size()));
        std::vector<unsigned char> wide(rkSnWideRecordSize(table), 0);
        setWideText(table, wide.data(), c.column, c.wide);
        std::vector<unsigned char> narrow(table.recordSize, 0xEE);
        rkSnRecordFromWide(table, wide.data(), narrow.data());
        const RkSnColumn& column = *table.findColumn(c.column);
        EXPECT_EQ(platform::gbkToUtf16(rkSnGetText(narrow.data(), column)), c.stored);
        // This holds for short texts too: after "a?b" the last byte of the field must have changed
        // from 0xEE to 0, though the text ended long before it.
        EXPECT_EQ(narrow[column.offset + column.width - 1], 0) << "the field ends in its terminator";
    }
}

TEST(RkSnRecordConversion, NumbersAndTimesCrossBitForBit) {
    RkSn_MonitorRec point;
    point.MON_InsPointX = 316.665222;
    point.MON_InsPointY = -144.134232;
    point.MON_InsPointZ = -17.785923;
    point.MON_RotAngleH = 7;
    point.MON_WarningValue = 150;
    point.MON_Type = 1101;
    // The name takes four bytes in GBK, two of them for the first character, but three UTF-16
    // units in the wide record. The quote must cross as it is, without the doubling used for SQL.
    std::strcpy(point.MON_ID, "点'1");
    RkSn_MonitorRecW wide;
    EXPECT_EQ(RkSn_MonitorRecToW(&point, &wide), 1);
    EXPECT_EQ(std::u16string(wide.MON_ID), u"点'1");
    EXPECT_EQ(wide.MON_InsPointY, -144.134232);
    RkSn_MonitorRec back;
    EXPECT_EQ(RkSn_MonitorRecFromW(&wide, &back), 1);
    // The whole structs are compared, gaps between fields included, so both must start from the
    // same bytes and not only have equal fields.
    EXPECT_EQ(std::memcmp(&back, &point, sizeof point), 0);

    RkSn_SG_TaskDocRecW doc;
    // 5e9 is beyond 32 bits, so a length passed through a 32-bit integer on the way would be
    // caught. The time of -1 must keep its sign.
    doc.TSKD_FileLen = 5e9;
    doc.TSKD_UpTime = -1;
    doc.SortXH = -0.375;
    RkSn_SG_TaskDocRec narrowDoc;
    EXPECT_EQ(RkSn_SG_TaskDocRecFromW(&doc, &narrowDoc), 1);
    EXPECT_EQ(narrowDoc.TSKD_FileLen, 5e9);
    EXPECT_EQ(narrowDoc.TSKD_UpTime, -1);
    EXPECT_EQ(narrowDoc.SortXH, -0.375);

    // The view's record has a wide form as well, though the view is read-only.
    View_RkSn_SG_TaskWorkInfoRec view;
    view.TSK_ProgRatio = 0.375;
    view.TSK_StartTime = 0;
    std::strcpy(view.TSK_Name, "任务");
    View_RkSn_SG_TaskWorkInfoRecW viewW;
    EXPECT_EQ(View_RkSn_SG_TaskWorkInfoRecToW(&view, &viewW), 1);
    EXPECT_EQ(viewW.TSK_ProgRatio, 0.375);
    EXPECT_EQ(std::u16string(viewW.TSK_Name), u"任务");
}

}  // namespace
