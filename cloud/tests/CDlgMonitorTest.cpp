/*
 * Tests EditMonitorPoint, which lets a user enter or change one monitoring point of a model. The
 * fixture puts a model, its project, two data sources and a small catalogue on the server. A test
 * first queues what is to happen in each dialog, in the order in which they open, then calls the
 * function, which runs the queued steps while its dialogs are open. Afterwards it checks the
 * return value, the point, the messages and the dialogs shown. The second argument is 1 for a new
 * point and 0 for an existing one.
 */
#include "MonitorDialogTestSupport.h"

#include "cloud/dialogs/CDlgMonitor.h"
#include "cloud/session/ManagementDialogs.h"
#include "tablekit/grid/TableKitMessages.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Rows of the point page.
constexpr int kPointGuidRow = 1;
constexpr int kPointModelRow = 2;
constexpr int kPointVenderRow = 3;
constexpr int kPointNumberRow = 4;
constexpr int kPointTypeRow = 5;
// Row 7 has no constant of its own and is reached as kPointWarningRow + 1.
constexpr int kPointWarningRow = 6;
// The three coordinates fill rows 8 to 10, reached as kPointXRow + 0 to + 2.
constexpr int kPointXRow = 8;
constexpr int kPointAngleHRow = 12;
constexpr int kPointNotesRow = 13;

constexpr const char* kPointProject = "P'1";
constexpr const char* kPointModel = "M'1";

// Presses the cell button of a row of the page, as the kit's cell button does.
void pressPageButton(QDialog& dialog, int row) {
    // The message carries no cell, so the edit position has to be set before it is sent. The call
    // returns only after a dialog opened by the button has closed, which is why tests can read the
    // cell straight afterwards.
    tablekit::CEasyTableWnd* page = recordFormPage(dialog);
    ASSERT_NE(page, nullptr);
    page->m_nEditRow = row;
    page->m_nEditCol = 3;
    platform::ui::sendWindowMessage(page, tablekit::msg::CellButton, 0, 0);
}

std::string pointPageText(QDialog& dialog, int row) { return recordFormCell(dialog, row)->GetText(); }

// Makes a point of the seeded model. MON_ID differs from ItemID, and the angles and block name are
// not empty, so a test can see whether these fields were kept or mixed up.
RkSn_MonitorRec makeModelPoint(const std::string& itemId, const std::string& vender, const std::string& number,
                          int32_t type) {
    RkSn_MonitorRec rec;
    std::snprintf(rec.ItemID, sizeof rec.ItemID, "%s", itemId.c_str());
    std::snprintf(rec.ModelID, sizeof rec.ModelID, "%s", kPointModel);
    std::snprintf(rec.MonitorVenderID, sizeof rec.MonitorVenderID, "%s", vender.c_str());
    std::snprintf(rec.MON_ID, sizeof rec.MON_ID, "mon-%s", itemId.c_str());
    std::snprintf(rec.MON_BH, sizeof rec.MON_BH, "%s", number.c_str());
    rec.MON_Type = type;
    rec.MON_RotAngleH = 45;
    rec.MON_RotAngleV = 10;
    std::snprintf(rec.MON_BlockName, sizeof rec.MON_BlockName, "块");
    return rec;
}

class CDlgMonitorTest : public MonitorDialogFixture {
protected:
    // The base fixture is set up first, as the seeding needs it. The quotes in the project, the
    // model and the source V'2 take part in the lookups, so these work only if the values are
    // quoted properly.
    void SetUp() override {
        MonitorDialogFixture::SetUp();
        RkSn_ModelRec model;
        std::snprintf(model.ItemID, sizeof model.ItemID, "item-model");
        std::snprintf(model.ProjectId, sizeof model.ProjectId, "%s", kPointProject);
        std::snprintf(model.ModelID, sizeof model.ModelID, "%s", kPointModel);
        ASSERT_EQ(CloudDb::InsertOneRkSn_Model(&model), 1);
        seedProjects({makeMonitorProject(kPointProject, "P1")});
        seedVenders({makeVender(kPointProject, "V1", "甲源", "001"), makeVender(kPointProject, "V'2", "乙源", "002")});
        // Only V'2 has catalogue points: J1 of type 1302 with x = 7, and J2 of type 101.
        seedCatalog({makeCatalogPoint(kPointProject, "V'2", "J1", 1302, 7), makeCatalogPoint(kPointProject, "V'2", "J2", 101)});
    }
    // Picks row `row` of the chooser that opens next by a double click.
    void queuePickRow(int row) {
        // The row is captured by value because the action runs long after this function has
        // returned. It must be queued in the place where the chooser opens, since the cast takes
        // the dialog to be one.
        m_modal->queueAction([row](QDialog& form) {
            auto& chooser = static_cast<CRecordMgrDialogBase&>(form);
            // The selection has to stand before the double click, which takes the selected row.
            chooser.List()->selectRow(row, true);
            notifyRecordList(chooser, platform::ui::NM_DBLCLK);
        });
    }
};

// The action only reads and never presses OK, so the call ends as cancelled with 0.
TEST_F(CDlgMonitorTest, NewPointOpensWithFreshIdsAndNothingChosen) {
    std::vector<std::string> texts;
    m_modal->queueAction([&](QDialog& dialog) {
        for (int row = kPointGuidRow; row <= kPointNotesRow; ++row) texts.push_back(pointPageText(dialog, row));
        // The row count goes in as the 14th text, after those of rows 1 to 13.
        texts.push_back(std::to_string(recordFormPage(dialog)->m_nRowCount));
        EXPECT_FALSE(recordFormPage(dialog)->CanEditCell(kPointGuidRow, 3));
        EXPECT_FALSE(recordFormPage(dialog)->CanEditCell(kPointModelRow, 3));
    });
    // The old values must neither appear in a new point's page nor be changed by cancelling; the
    // bytewise comparison below covers the whole record.
    RkSn_MonitorRec point = makeModelPoint("old", "V1", "J9", 101);
    const RkSn_MonitorRec before = point;
    EXPECT_EQ(EditMonitorPoint(nullptr, 1, point, kPointModel), 0);
    EXPECT_EQ(std::memcmp(&point, &before, sizeof point), 0);
    ASSERT_EQ(texts.size(), 14u);
    // A GUID in braces: 36 characters and the two braces.
    EXPECT_EQ(texts[0].size(), 38u);
    EXPECT_EQ(texts[0].front(), '{');
    EXPECT_EQ(texts[1], kPointModel);
    EXPECT_EQ(texts[2], "请选择...");
    EXPECT_EQ(texts[3], "");
    EXPECT_EQ(texts[4], "请选择...");
    // Texts are stored from index 0 and rows count from 1, hence row - 1. Rows 6 to 12 are the
    // numeric ones.
    for (int row : {kPointWarningRow, kPointWarningRow + 1, kPointXRow, kPointXRow + 1, kPointXRow + 2, kPointAngleHRow - 1, kPointAngleHRow})
        EXPECT_EQ(texts[size_t(row - 1)], "0.000") << row;
    EXPECT_EQ(texts[13], "13");
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].templateId, 8037);
    EXPECT_EQ(platform::wideToGbk(m_modal->shown()[0].caption), "请输入监测点参数");
}

TEST_F(CDlgMonitorTest, UnknownModelIsReportedBeforeAnyDialog) {
    RkSn_MonitorRec point;
    EXPECT_EQ(EditMonitorPoint(nullptr, 1, point, "no such model"), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"读入服务器“模型基本信息”错误 !"}));
    EXPECT_TRUE(m_modal->shown().empty());
}

// The number is picked from the catalogue of a source, so without a source the button only gives a
// message. One dialog shown means that no chooser was opened.
TEST_F(CDlgMonitorTest, NumberButtonNeedsADataSourceFirst) {
    m_modal->queueAction([](QDialog& dialog) { pressPageButton(dialog, kPointNumberRow); });
    RkSn_MonitorRec point;
    EXPECT_EQ(EditMonitorPoint(nullptr, 1, point, kPointModel), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"请先选择数据源，然后再点此按钮！"}));
    EXPECT_EQ(m_modal->shown().size(), 1u);
}

// Each failed OK gives one message and leaves the dialog open, so a single run can mend one field
// after another: source, number, number already used, type.
TEST_F(CDlgMonitorTest, ChecksRunInOrderUntilThePointIsComplete) {
    const RkSn_MonitorRec taken = makeModelPoint("taken", "V1", "J7", 101);
    ASSERT_EQ(CloudDb::InsertOneRkSn_Monitor(&taken), 1);
    std::vector<std::string> shown;
    // This one action lasts for the whole life of the point dialog. The two choosers opened from
    // within it take the actions queued next, first the source's and then the type's.
    m_modal->queueAction([&](QDialog& dialog) {
        platform::ui::clickItem(dialog, platform::IDOK);  // nothing chosen
        pressPageButton(dialog, kPointVenderRow);                // picks 甲源 (V1) below
        shown.push_back(pointPageText(dialog, kPointVenderRow));
        platform::ui::clickItem(dialog, platform::IDOK);  // no number
        recordFormCell(dialog, kPointNumberRow)->SetText("J7");
        platform::ui::clickItem(dialog, platform::IDOK);  // number used by another point of the model
        recordFormCell(dialog, kPointNumberRow)->SetText("J8");
        platform::ui::clickItem(dialog, platform::IDOK);  // no type
        pressPageButton(dialog, kPointTypeRow);                  // chooses 1403 below
        shown.push_back(pointPageText(dialog, kPointTypeRow));
        platform::ui::clickItem(dialog, platform::IDOK);
    });
    // Row 0 of the source chooser is 甲源, under which J7 is already taken.
    queuePickRow(0);
    m_modal->queueAction([](QDialog& form) {
        // The type is chosen in two steps, a group and then an item in it; together they give
        // 1403.
        recordFormPage(form)->SetItemText(1, 3, "水土压力");
        recordFormPage(form)->SetItemText(2, 3, "土体抗力");
        platform::ui::clickItem(form, platform::IDOK);
    });
    RkSn_MonitorRec point;
    EXPECT_EQ(EditMonitorPoint(nullptr, 1, point, kPointModel), 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"监测数据源不能为空！", "监测点编号不能为空！",
                                                    "本模型中，监测数据源“甲源”中编号“J7”的监测点已经使用，不能重复使用 !",
                                                    "监测点类型不能为空！"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"甲源", "土体抗力"}));
    EXPECT_STREQ(point.MonitorVenderID, "V1");
    EXPECT_STREQ(point.MON_BH, "J8");
    EXPECT_EQ(point.MON_Type, 1403);
    EXPECT_STREQ(point.ModelID, kPointModel);
    EXPECT_EQ(std::strlen(point.MON_ID), 38u);
    // The new point gets two separate ids, not one used twice.
    EXPECT_STRNE(point.MON_ID, point.ItemID);
}

TEST_F(CDlgMonitorTest, TakingACataloguePointKeepsTheIdsAndAngles) {
    RkSn_MonitorRec point = makeModelPoint("mine", "V'2", "old", 101);
    ASSERT_EQ(CloudDb::InsertOneRkSn_Monitor(&point), 1);
    m_modal->queueAction([](QDialog& dialog) {
        pressPageButton(dialog, kPointNumberRow);
        platform::ui::clickItem(dialog, platform::IDOK);
    });
    // The order goes by type first, 101 before 1302, so row 1 is J1 although its number is the
    // smaller.
    queuePickRow(1);  // the catalogue lists J2 (101) before J1 (1302)
    EXPECT_EQ(EditMonitorPoint(nullptr, 0, point, kPointModel), 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_STREQ(point.MON_BH, "J1");
    EXPECT_EQ(point.MON_Type, 1302);
    // The seeded x of 7 comes with y = 8 and z = -7, so swapped coordinates would show.
    EXPECT_EQ(point.MON_InsPointX, 7);
    EXPECT_EQ(point.MON_InsPointY, 8);
    EXPECT_EQ(point.MON_InsPointZ, -7);
    EXPECT_EQ(point.MON_WarningValue, 30);
    EXPECT_EQ(point.MON_WarningRatio, 2.5);
    EXPECT_STREQ(point.Notes, "注J1");
    // From here on the values are those the point had before: the catalogue supplies number, type,
    // position, warning limits and notes, but not the ids, block name or angles.
    EXPECT_STREQ(point.ItemID, "mine");
    EXPECT_STREQ(point.MON_ID, "mon-mine");
    EXPECT_STREQ(point.MON_BlockName, "块");
    EXPECT_EQ(point.MON_RotAngleH, 45);
    EXPECT_EQ(point.MON_RotAngleV, 10);
    // The chooser listed the points of the point's own data source.
    ASSERT_EQ(m_modal->shown().size(), 2u);
    EXPECT_EQ(m_modal->shown()[1].templateId, 8040);
}

// The point's own row is already on the server with the number J5. It passes unchanged, so the
// check for used numbers must not count the point itself.
TEST_F(CDlgMonitorTest, ExistingPointShowsItsNamesAndIsAcceptedUnchanged) {
    RkSn_MonitorRec point = makeModelPoint("mine", "V'2", "J5", 1302);
    ASSERT_EQ(CloudDb::InsertOneRkSn_Monitor(&point), 1);
    std::vector<std::string> texts;
    m_modal->queueAction([&](QDialog& dialog) {
        texts = {pointPageText(dialog, kPointVenderRow), pointPageText(dialog, kPointTypeRow), pointPageText(dialog, kPointAngleHRow)};
        pressPageButton(dialog, kPointTypeRow);  // cancelled below: the type stays
        texts.push_back(pointPageText(dialog, kPointTypeRow));
        platform::ui::clickItem(dialog, platform::IDOK);
    });
    // Queued second, so it answers the type form opened by the button; the fourth text then equals
    // the second.
    m_modal->queueAnswer(platform::IDCANCEL);
    EXPECT_EQ(EditMonitorPoint(nullptr, 0, point, kPointModel), 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(texts, (std::vector<std::string>{"乙源", "地下水X向流速", "45.000", "地下水X向流速"}));
    EXPECT_EQ(point.MON_Type, 1302);
}

// No source has the id "gone", so there is no name to show. The point still passes, which means
// that the check for an empty source does not go by the text on the page.
TEST_F(CDlgMonitorTest, UnknownDataSourceShowsPleaseChooseButStillPasses) {
    RkSn_MonitorRec point = makeModelPoint("mine", "gone", "J5", 101);
    std::string shown;
    m_modal->queueAction([&](QDialog& dialog) {
        shown = pointPageText(dialog, kPointVenderRow);
        platform::ui::clickItem(dialog, platform::IDOK);
    });
    EXPECT_EQ(EditMonitorPoint(nullptr, 0, point, kPointModel), 1);
    EXPECT_EQ(shown, "请选择...");
    EXPECT_TRUE(messages().empty());
}

}  // namespace
