// The developers' dialog against the collaboration server.
#include "DialogPeerTestSupport.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgModelMgr.h"
#include "cloud/dialogs/CDlgMonitorSee.h"
#include "cloud/dialogs/CDlgTest.h"
#include "cloud/session/ManagementDialogs.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the recording entry of the point dialog was called with.
struct PointDialogCall {
    // Kept only to compare addresses; it is not used as a widget.
    void* owner;
    int32_t isNew;
    std::string modelId;
    // True when ItemID is empty and MON_Type is 0. The other fields of the record are not looked
    // at.
    bool zeroedRecord;
};
// Global because the table entry is a plain function and cannot carry a pointer to the fixture.
// SetUp empties it for each test.
std::vector<PointDialogCall> g_pointDialogCalls;

// Takes the place of the real point dialog in the table and opens no window. The record is judged
// during the call and only the verdict is kept, so nothing refers to the caller's record
// afterwards.
int32_t recordPointDialog(void* owner, int32_t isNew, RkSn_MonitorRec& point, const std::string& modelId) {
    g_pointDialogCalls.push_back({owner, isNew, modelId, point.ItemID[0] == 0 && point.MON_Type == 0});
    return 1;
}

// Compared as one whole text, so a changed space, column or digit fails the test. Coordinates,
// angles and warning values carry six decimals, as in 7.000000. With NOCOUNT on, SQL Server sends
// no row counts for the four inserts, which leaves the final "Select 1 as ID" as the batch's own
// answer.
const std::string kExpectedBatch =
    "Set NOCOUNT ON; BEGIN TRANSACTION; "
    "INSERT INTO RkSn_Monitor (ItemID,ModelID,MonitorVenderID,MON_ID,MON_Type,MON_BH,MON_BlockName,MON_InsPointX,"
    "MON_InsPointY,MON_InsPointZ,MON_RotAngleH,MON_RotAngleV,MON_WarningValue,MON_WarningRatio,MON_ActionDefine,"
    "Notes) VALUES ('{DC2AAAE9-1866-4860-8FA1-FCE4168C31DB}','{437BEA33-657A-4801-A42D-A993024DC6D0}','',"
    "'{5737E255-FE2E-4EA3-9955-408D7EED82FA}',0,'','',360.550690,-135.084076,3.211939,0.000000,0.000000,0.000000,"
    "0.000000,'','');"
    "INSERT INTO RkSn_Monitor (ItemID,ModelID,MonitorVenderID,MON_ID,MON_Type,MON_BH,MON_BlockName,MON_InsPointX,"
    "MON_InsPointY,MON_InsPointZ,MON_RotAngleH,MON_RotAngleV,MON_WarningValue,MON_WarningRatio,MON_ActionDefine,"
    "Notes) VALUES ('{82FCDE41-80BF-4387-A943-6B3F14B88ECA}','{437BEA33-657A-4801-A42D-A993024DC6D0}',"
    "'20160003-001','{9D11BCCF-F754-43C7-B73F-6E411A554D8F}',101,'asdasdasd','',316.665222,-144.134232,-17.785923,"
    "7.000000,6.000000,1.000000,2.000000,'','');"
    "INSERT INTO RkSn_Monitor (ItemID,ModelID,MonitorVenderID,MON_ID,MON_Type,MON_BH,MON_BlockName,MON_InsPointX,"
    "MON_InsPointY,MON_InsPointZ,MON_RotAngleH,MON_RotAngleV,MON_WarningValue,MON_WarningRatio,MON_ActionDefine,"
    "Notes) VALUES ('{D93B5ED4-50E5-45E1-B6E1-5E2A2EB2760F}','{437BEA33-657A-4801-A42D-A993024DC6D0}',"
    "'20160003-001','{0BBF0025-ACD7-4364-9B39-85227C9B325B}',101,'aaaaa','',500.000000,500.000000,500.000000,"
    "7.000000,6.000000,1.000000,2.000000,'','');"
    "INSERT INTO RkSn_Monitor (ItemID,ModelID,MonitorVenderID,MON_ID,MON_Type,MON_BH,MON_BlockName,MON_InsPointX,"
    "MON_InsPointY,MON_InsPointZ,MON_RotAngleH,MON_RotAngleV,MON_WarningValue,MON_WarningRatio,MON_ActionDefine,"
    "Notes) VALUES ('{4494545C-4C18-4F53-8C38-3B652892FA6A}','{437BEA33-657A-4801-A42D-A993024DC6D0}',"
    "'20160003-001','{66142CD2-5023-4976-8D2C-43186375C9E1}',1101,'J1-1','',505.820038,-46.880512,-0.068910,"
    "0.000000,0.000000,25.000000,150.000000,'','');"
    " COMMIT; Select 1 as ID; Set NOCOUNT OFF;";

// Names the model and says that its points are deleted first; the tests expect this exact text
// before any write.
const std::string kDeleteQuestion =
    "是否删除模型{437BEA33-657A-4801-A42D-A993024DC6D0}的全部监测点，然后写入四个测试监测点 ?";

class CDlgTestTest : public DialogPeerFixture {
protected:
    void SetUp() override {
        DialogPeerFixture::SetUp();
        // The table outlives the test, so the previous entry is saved before it is replaced and
        // put back in TearDown. Otherwise later tests would call the recorder instead of the
        // dialog.
        m_savedPointDialog = managementDialogs().EditMonitorPoint;
        managementDialogs().EditMonitorPoint = recordPointDialog;
        g_pointDialogCalls.clear();
    }
    void TearDown() override {
        managementDialogs().EditMonitorPoint = m_savedPointDialog;
        DialogPeerFixture::TearDown();
    }
    // Tests call this before they create the dialog, because they check the button's enabled state
    // right after initialize().
    static void setDeveloperMode(uint32_t value) {
        ASSERT_TRUE(platform::SettingsStore::user().setNumber(L"Tarnel\\RkStratahub\\Sitevault", L"DeveloperMode",
                                                              value));
    }
    // Asks the server directly instead of going through the CloudDb record functions. Sorting by
    // ItemID gives a fixed order to compare.
    std::vector<std::string> fixedModelPoints() {
        return ServerColumn("select ItemID from RkSn_Monitor where ModelID = '" + std::string(CDlgTest::kModelId) +
                            "' order by ItemID");
    }
    void addModel(const char* id) {
        RkSn_ModelRec model;
        std::snprintf(model.ItemID, sizeof model.ItemID, "I%s", id);
        // Project "1" is the scope in which OnInputMonitor opens the model list, so a model added
        // here can be picked there.
        std::snprintf(model.ProjectId, sizeof model.ProjectId, "1");
        std::snprintf(model.ModelID, sizeof model.ModelID, "%s", id);
        ASSERT_EQ(CloudDb::InsertOneRkSn_Model(&model), 1);
    }

    // Takes its type from the table entry, so it follows a change of that signature.
    decltype(ManagementDialogTable::EditMonitorPoint) m_savedPointDialog = nullptr;
};

TEST_F(CDlgTestTest, SqlCrash2TwiceLeavesTheFourFixedPoints) {
    setDeveloperMode(1);
    // One row inside the fixed model and one outside it: "stale" must be gone after the first
    // press, while "other" under M2 must survive both.
    ServerExecute("insert into RkSn_Monitor(ItemID, ModelID, MON_ID) values('stale', '" +
                  std::string(CDlgTest::kModelId) + "', 'x')");
    ServerExecute("insert into RkSn_Monitor(ItemID, ModelID, MON_ID) values('other', 'M2', 'x')");
    CDlgTest dialog;
    dialog.initialize();
    EXPECT_TRUE(dialog.item(CDlgTest::kSqlCrash2)->isEnabled());
    // The second press meets the four points of the first, with the same ItemIDs. Because the
    // delete runs before the insert, the table ends with four rows again and not eight.
    for (int press = 0; press < 2; ++press) {
        m_prompts->queueAnswer(platform::IDYES);
        dialog.OnSqlCrash2();
        EXPECT_EQ(TakeMessages(), (std::vector<std::string>{kDeleteQuestion, "del ok", "insert ok"}));
        EXPECT_EQ(fixedModelPoints(), (std::vector<std::string>{"{4494545C-4C18-4F53-8C38-3B652892FA6A}",
                                                                "{82FCDE41-80BF-4387-A943-6B3F14B88ECA}",
                                                                "{D93B5ED4-50E5-45E1-B6E1-5E2A2EB2760F}",
                                                                "{DC2AAAE9-1866-4860-8FA1-FCE4168C31DB}"}));
    }
    EXPECT_EQ(ServerValue("select MON_BH from RkSn_Monitor where MON_Type = 1101"), "J1-1");
    EXPECT_EQ(ServerValue("select ItemID from RkSn_Monitor where ModelID = 'M2'"), "other");

    // The batch as the server receives it, byte for byte; a refused batch is reported.
    auto recording = std::make_shared<RecordingExecutor>();
    // The results are used in the order of the statements. The 0 goes to the delete and is
    // reported as "del ok"; the 1 goes to the insert batch and is reported as "insert fail".
    recording->QueueResult(0);
    recording->QueueResult(1);
    // The executor is shared by all CloudDb calls. It is put back before the first ASSERT, so a
    // failed check cannot leave the recorder in place for later tests.
    std::shared_ptr<CloudDb::CloudSqlExecutor> previous = CloudDb::SetSqlExecutor(recording);
    m_prompts->queueAnswer(platform::IDYES);
    dialog.OnSqlCrash2();
    CloudDb::SetSqlExecutor(previous);
    ASSERT_EQ(recording->sent.size(), 2u);
    EXPECT_EQ(recording->sent[0].sql,
              "delete from RkSn_Monitor where ModelID = '{437BEA33-657A-4801-A42D-A993024DC6D0}'");
    EXPECT_EQ(recording->sent[1].sql, kExpectedBatch);
    EXPECT_EQ(recording->sent[1].key, "Stratahub");
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{kDeleteQuestion, "del ok", "insert fail"}));
}

// The handler is called directly, past the disabled button, so these cases show that it checks the
// setting itself.
TEST_F(CDlgTestTest, SqlCrash2WritesNothingWithoutTheDeveloperSettingOrTheYes) {
    struct Case {
        uint32_t developerMode;
        int answer;
        std::vector<std::string> messages;
    };
    // Only the value 1 opens the way: 0 and 2 both end without even a question. With 1 the
    // question is asked, and No and Cancel alike end it before any statement is sent.
    const Case cases[] = {{0, platform::IDYES, {}},
                          {2, platform::IDYES, {}},
                          {1, platform::IDNO, {kDeleteQuestion}},
                          {1, platform::IDCANCEL, {kDeleteQuestion}}};
    for (const Case& c : cases) {
        setDeveloperMode(c.developerMode);
        CDlgTest dialog;
        dialog.initialize();
        EXPECT_EQ(dialog.item(CDlgTest::kSqlCrash2)->isEnabled(), c.developerMode == 1);
        auto recording = std::make_shared<RecordingExecutor>();
        std::shared_ptr<CloudDb::CloudSqlExecutor> previous = CloudDb::SetSqlExecutor(recording);
        m_prompts->queueAnswer(c.answer);
        dialog.OnSqlCrash2();
        CloudDb::SetSqlExecutor(previous);
        EXPECT_TRUE(recording->sent.empty()) << c.developerMode;
        EXPECT_EQ(TakeMessages(), c.messages);
    }
}

// The query runs first against the test server and then against an executor that answers with a
// failure, since the dialog reports nothing but "ok" or "fail".
TEST_F(CDlgTestTest, SqlCrash1ReportsWhetherTheQueryRan) {
    CDlgTest dialog;
    dialog.initialize();
    dialog.OnSqlCrash1();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"ok"});

    auto recording = std::make_shared<RecordingExecutor>();
    // Queued as the answer to the next select, which is the only statement the button sends.
    recording->QueueSelect(AnswerFailure());
    std::shared_ptr<CloudDb::CloudSqlExecutor> previous = CloudDb::SetSqlExecutor(recording);
    dialog.OnSqlCrash1();
    CloudDb::SetSqlExecutor(previous);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"fail"});
    ASSERT_EQ(recording->sent.size(), 1u);
    EXPECT_EQ(recording->sent[0].sql,
              "select ItemID,WPG_ID,GJ_ID,ModelID,WP_ID,WPG_State,WPG_StartTime,WPG_EndTime,WPG_RealStartTime,"
              "WPG_RealEndTime,WPG_ProgRatio,Notes from RkSn_SG_WorkPakGouJian where ModelID = "
              "'{437BEA33-657A-4801-A42D-A993024DC6D0}'");
}

// A cancelled pick must not reach the point dialog. A confirmed pick must pass on the chosen
// model's id together with a blank record marked as new.
TEST_F(CDlgTestTest, InputMonitorOpensThePointDialogOnlyForAPickedModel) {
    addModel("M1");
    CDlgTest dialog;
    dialog.initialize();
    m_modal->queueAnswer(platform::IDCANCEL);
    dialog.OnInputMonitor();
    EXPECT_TRUE(g_pointDialogCalls.empty());

    m_modal->queueAction([](QDialog& shown) {
        // A cast to a reference throws when the type is wrong, so showing some other dialog here
        // cannot pass unnoticed.
        auto& models = dynamic_cast<CDlgModelMgr&>(shown);
        EXPECT_EQ(models.m_bPickMode, 1);
        EXPECT_EQ(models.m_strScopeId, "1");
        // M1 is the only model this test adds under project "1", so it is in row 0.
        models.List()->selectRow(0, true);
        platform::ui::clickItem(shown, platform::IDOK);
    });
    dialog.OnInputMonitor();
    ASSERT_EQ(g_pointDialogCalls.size(), 1u);
    // The cast goes through QWidget first because the owner arrives as a plain pointer. In a class
    // with several bases, the address of the QWidget part may differ from that of the whole
    // object.
    EXPECT_EQ(g_pointDialogCalls[0].owner, static_cast<void*>(static_cast<QWidget*>(&dialog)));
    EXPECT_EQ(g_pointDialogCalls[0].isNew, 1);
    EXPECT_EQ(g_pointDialogCalls[0].modelId, "M1");
    EXPECT_TRUE(g_pointDialogCalls[0].zeroedRecord);
}

// The work path is set even though the model choice is cancelled.
TEST_F(CDlgTestTest, OpenModelSetsTheFieldDataFolderAndPicks) {
    addModel("M1");
    CDlgTest dialog;
    dialog.initialize();
    m_modal->queueAnswer(platform::IDCANCEL);
    dialog.OnOpenModel();
    // The path is expected in GBK, with forward slashes and a slash at the end, so a file name can
    // be appended directly.
    EXPECT_EQ(g_strWorkPath,
              platform::utf8ToGbk(platform::userDataFolder().string()) + "/Tarnel/RkStratahub/Fieldscope/Data/");
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].templateId, 57042);
    EXPECT_TRUE(g_pointDialogCalls.empty());
}

// The two buttons identify the point in different ways. The project curve uses mode 1 with
// project, vendor id and point number; the model curve uses mode 0 with the model and point ids.
// Fields of the other way must stay empty.
TEST_F(CDlgTestTest, TheCurveButtonsShowTheFixedPointInBothModes) {
    struct Seen {
        int mode;
        std::vector<std::string> texts;
    };
    std::vector<Seen> seen;
    // Copies the fields while the dialog is shown, as the handler owns it. The same action is
    // queued for both buttons, so seen[0] is the project curve and seen[1] the model curve.
    auto look = [&](QDialog& shown) {
        auto& curves = dynamic_cast<CDlgMonitorSee&>(shown);
        seen.push_back({curves.m_nMode,
                        {curves.m_strModelId, curves.m_strMonId, curves.m_strProjectId, curves.m_strVenderId,
                         curves.m_strMonBH}});
    };
    CDlgTest dialog;
    dialog.initialize();
    m_modal->queueAction(look);
    dialog.OnProjectCurve();
    m_modal->queueAction(look);
    dialog.OnModelCurve();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].mode, 1);
    // The texts are in the order look collects them: model, point, project, vendor, point number.
    EXPECT_EQ(seen[0].texts, (std::vector<std::string>{"", "", "1", "20160003-001", "J1-1"}));
    EXPECT_EQ(seen[1].mode, 0);
    EXPECT_EQ(seen[1].texts, (std::vector<std::string>{"{437BEA33-657A-4801-A42D-A993024DC6D0}",
                                                       "{66142CD2-5023-4976-8D2C-43186375C9E1}", "", "", ""}));
}

TEST_F(CDlgTestTest, RunThroughTheTableShowsTheDialog) {
    m_modal->queueAnswer(platform::IDCANCEL);
    // The result is 1 even though the dialog was cancelled, so it does not tell how the user
    // closed it. A null owner is accepted.
    EXPECT_EQ(RunTestDialog(nullptr), 1);
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].templateId, 8039);
    EXPECT_EQ(m_modal->shown()[0].caption, L"功能调试界面");
}

}  // namespace
