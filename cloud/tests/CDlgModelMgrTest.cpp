// The model dialog against the collaboration server, snapshots through its file store.
#include "DialogPeerTestSupport.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgModelMgr.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/session/ManagementDialogs.h"
#include "platform/os/TextCodec.h"
#include "tablekit/easytable/CEasyTableWnd.h"

#include <QDialog>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds a row of project P1 whose ItemID is "I-" plus the model id, so rows with different ids
// also differ in the key that the deletes use. The user, publish type and both times are filled
// even for version 0; a test that sees them blank in the list therefore sees the dialog hiding
// them, not missing data.
RkSn_ModelRec makeModelRow(const std::string& id, const std::string& name, const std::string& number, double sort,
                        int32_t version = 0) {
    RkSn_ModelRec rec;
    std::snprintf(rec.ItemID, sizeof rec.ItemID, "I-%s", id.c_str());
    std::snprintf(rec.ProjectId, sizeof rec.ProjectId, "P1");
    std::snprintf(rec.ModelID, sizeof rec.ModelID, "%s", id.c_str());
    std::snprintf(rec.ModelName, sizeof rec.ModelName, "%s", name.c_str());
    std::snprintf(rec.ModelBH, sizeof rec.ModelBH, "%s", number.c_str());
    std::snprintf(rec.ModUserName, sizeof rec.ModUserName, "张工");
    // 1700000000 is 2023-11-14 22:13:20 UTC and the modification lies 3600 seconds later, at
    // 23:13:20; the list and the information page are expected to show exactly these texts.
    rec.CreateTime = 1700000000;
    rec.ModTime = 1700003600;
    rec.PubType = 1;
    rec.Version = version;
    rec.SortXH = sort;
    return rec;
}

// A 40 x 20 BMP, red on the left half and blue on the right.
std::string snapshotBmpBytes(const std::filesystem::path& scratch) {
    QImage image(40, 20, QImage::Format_RGB32);
    // Two plain halves, split at x = 20, let a test tell from one pixel near each side whether the
    // picture was drawn, and the right way round.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) image.setPixel(x, y, x < 20 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const std::filesystem::path file = scratch / "snap-source.bmp";
    // EXPECT, not ASSERT, because the fatal macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
    return readTestFile(file);
}

// The fixture puts rows on the server, opens the dialog on project P1 and reads back both what the
// dialog shows and what the server holds. The server keeps its rows for the length of one test, so
// tests that loop over cases delete the stored rows before seeding again.
class CDlgModelMgrTest : public DialogPeerFixture {
protected:
    void seed(const std::vector<RkSn_ModelRec>& models) {
        // A failed insert ends seed() at that row and marks the test as failed, but the calling
        // test body goes on.
        for (const RkSn_ModelRec& rec : models) ASSERT_EQ(CloudDb::InsertOneRkSn_Model(&rec), 1);
    }
    std::vector<RkSn_ModelRec> stored() {
        int32_t count = 0;
        // The condition reaches over all projects, and the order is by model number, not by the
        // sort number that the dialog uses. The array is handed to the unique_ptr, which releases
        // it with array delete.
        std::unique_ptr<RkSn_ModelRec[]> rows(CloudDb::LoadRkSn_ModelByCnd("1=1 order by ModelBH", &count));
        // With no array the count is taken as 0, so the range is empty and the result is an empty
        // vector.
        return std::vector<RkSn_ModelRec>(rows.get(), rows.get() + (rows ? count : 0));
    }
    // Reads one column from top to bottom, hidden columns included. The wide cell texts are turned
    // into GBK so that they can be compared with the narrow literals and the record fields.
    static std::vector<std::string> column(CDlgModelMgr& dialog, int col) {
        std::vector<std::string> texts;
        for (int row = 0; row < dialog.List()->rowTotal(); ++row)
            texts.push_back(platform::wideToGbk(dialog.List()->cellText(row, col)));
        return texts;
    }
    // The value of a row of the running input form.
    static tablekit::CEasyCell* formValue(QDialog& form, int row) {
        // Takes the first table page found among the form's widgets. On the input form the values
        // stand in column 2; on the information page column 2 holds the labels and column 3 the
        // values.
        for (QWidget* child : form.findChildren<QWidget*>())
            if (auto* page = dynamic_cast<tablekit::CEasyTableWnd*>(child)) return page->FindCell(row, 2);
        return nullptr;
    }
    // The labels of the information page.
    static std::vector<std::string> infoLabels(CDlgModelMgr& dialog) {
        std::vector<std::string> labels;
        // Rows of the table page count from 1, so the last one is m_nRowCount itself; a page with
        // 0 rows gives an empty list.
        for (int row = 1; row <= dialog.m_tabInfo.m_nRowCount; ++row)
            labels.push_back(dialog.m_tabInfo.FindCell(row, 2)->GetText());
        return labels;
    }
    // A snapshot file of model M1 in the server's file store and its row; answers its file id.
    std::string storeSnapshot(const std::string& fileId) {
        // The same path places the file in the store and goes into the row below, which is what
        // lets the download find the file by its id. The id is joined into the SQL as it is, so it
        // must not contain a quote.
        const std::string savePath = "QSN\\P1\\M1\\Model\\1\\" + fileId + ".dat";
        std::filesystem::create_directories(StoreFile(savePath).parent_path());
        writeTestFile(StoreFile(savePath), snapshotBmpBytes(m_folder.path()));
        ServerExecute("insert into RkSn_Model_Files(ItemID, ModelID, FileID, FileType, FileName, SavePath) values('F-" +
                      fileId + "', 'M1', '" + fileId + "', 1, 'main.bmp', '" + savePath + "')");
        return fileId;
    }
    void openDialog(CDlgModelMgr& dialog, int pickMode = 0) {
        // The project and the mode have to be in place before initialize(), after which the tests
        // expect the list to be filled and the buttons set for that mode.
        dialog.m_strScopeId = "P1";
        dialog.m_bPickMode = pickMode;
        dialog.initialize();
    }
};

// The row of project P2 has sort number 0, so it would stand first if the project were not part of
// the condition. M2 comes before M1 because 1.5 is below 2.0, although it was inserted later.
TEST_F(CDlgModelMgrTest, ListsTheProjectsModelsBySortNumberWithTheirVersionColumns) {
    RkSn_ModelRec other = makeModelRow("M9", "别的项目", "X1", 0);
    std::snprintf(other.ProjectId, sizeof other.ProjectId, "P2");
    seed({makeModelRow("M1", "隧道", "M0001", 2.0), makeModelRow("M2", "Bridge", "B7", 1.5, 3), other});
    CDlgModelMgr dialog;
    openDialog(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("施工模型管理"));
    EXPECT_EQ(column(dialog, 1), (std::vector<std::string>{"M2", "M1"}));
    // The model id column is hidden from the user but still filled, which is how the tests
    // identify rows.
    EXPECT_TRUE(dialog.List()->isColumnHidden(1));
    const std::vector<std::string> uploaded = {"1", "M2", "Bridge", "B7", "2023-11-14 22:13:20", "3", "1", "张工",
                                               "2023-11-14 23:13:20", "1.5"};
    // What columns 5 to 9 show for M1, whose version is 0: version, publish type, user and time
    // stay blank although the record has the last three, and only the sort number remains.
    const std::vector<std::string> fresh = {"", "", "", "", "2.0"};
    for (int col = 0; col < 10; ++col) EXPECT_EQ(column(dialog, col)[0], uploaded[col]) << col;
    for (int col = 5; col < 10; ++col) EXPECT_EQ(column(dialog, col)[1], fresh[col - 5]) << col;

    // The filter looks at the name, then the number, in any Latin case.
    for (const auto& [filter, ids] : std::vector<std::pair<QString, std::vector<std::string>>>{
             {QStringLiteral("bridge"), {"M2"}}, {QStringLiteral("m0001"), {"M1"}}, {QStringLiteral("隧"), {"M1"}}}) {
        // Setting the text alone is not relied on; the list is compared after OnRefresh() has
        // applied the filter.
        dialog.setItemText(recordmgr::kFilter, filter);
        dialog.OnRefresh();
        EXPECT_EQ(column(dialog, 1), ids) << filter.toStdString();
    }
}

TEST_F(CDlgModelMgrTest, ANewModelTakesTheNextFreeNumberAndSortNumber) {
    struct Case {
        std::vector<RkSn_ModelRec> models;
        std::string name, number;
        double sort;
    };
    // An empty project starts at 1. With M0001, M0002 and M0004 the offer is M0005, so the gap at
    // 3 is not filled. The sort number is the next whole number above the largest one: 7.5 gives
    // 8, even though the model with the highest number has only 3.
    const Case cases[] = {{{}, "新建模型1", "M0001", 1},
                          {{makeModelRow("A", "一", "M0001", 1), makeModelRow("B", "二", "M0002", 7.5),
                            makeModelRow("C", "三", "M0004", 3)},
                           "新建模型5",
                           "M0005",
                           8}};
    for (const Case& c : cases) {
        // The server outlives one pass of the loop, so the models of the previous case are removed
        // before the next are seeded.
        for (const RkSn_ModelRec& rec : stored()) CloudDb::DelRkSn_ModelByItemID(rec.ItemID);
        seed(c.models);
        CDlgModelMgr dialog;
        openDialog(dialog);
        // Forgets the dialogs shown in the previous case, so that the count of one below holds for
        // each case.
        m_modal->clear();
        std::vector<std::string> offered;
        // The action runs while OnNewRecord() has the form open. It reads the four offered values
        // before changing anything, then types a note with an apostrophe, which must reach the
        // server intact through the SQL text.
        m_modal->queueAction([&](QDialog& form) {
            for (int row = 1; row <= 4; ++row) offered.push_back(formValue(form, row)->GetText());
            formValue(form, 5)->SetText("O'Neil");
            platform::ui::clickItem(form, platform::IDOK);
        });
        dialog.OnNewRecord();
        ASSERT_EQ(m_modal->shown().size(), 1u);
        EXPECT_EQ(m_modal->shown()[0].caption, L"请输入模型信息");
        // Stops the test before the entries are indexed if the action did not run to its end.
        ASSERT_EQ(offered.size(), 4u);
        // 32 hex digits, 4 hyphens and 2 braces make the 38 characters of an id.
        EXPECT_EQ(offered[0].size(), 38u);
        EXPECT_EQ(offered[1], c.name);
        EXPECT_EQ(offered[2], c.number);
        EXPECT_EQ(offered[3], c.sort == 1 ? "1.0" : "8.0");
        RkSn_ModelRec added;
        ASSERT_EQ(CloudDb::GetTopRkSn_ModelByCnd("ModelID=" + rkSnSqlText(offered[0]), &added), 1);
        EXPECT_STREQ(added.ProjectId, "P1");
        EXPECT_STREQ(added.ModelBH, c.number.c_str());
        EXPECT_STREQ(added.Notes, "O'Neil");
        EXPECT_EQ(added.SortXH, c.sort);
        EXPECT_EQ(added.Version, 0);
        EXPECT_GT(added.CreateTime, 1000);  // the server's clock
        // The record gets four ids of its own. Each is compared with those before it, so one id
        // used for two fields would fail.
        const std::vector<std::string> ids = {added.ItemID, added.ModelID, added.HvpFileID, added.SnapFileID};
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(ids[i].size(), 38u);
            for (size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
        }
        // The new model is selected in the reloaded list.
        const std::vector<int> selected = dialog.List()->selectedRows();
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(column(dialog, 1)[selected[0]], offered[0]);
    }
}

TEST_F(CDlgModelMgrTest, ACancelledFormAddsNothingAndAFailedInsertIsReported) {
    CDlgModelMgr dialog;
    openDialog(dialog);
    m_modal->queueAnswer(platform::IDCANCEL);
    dialog.OnNewRecord();
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(TakeMessages().empty());

    // The executor is shared by all cloud calls, so it is replaced just for this one command and
    // put back before stored() asks the real server again.
    auto refusing = std::make_shared<RecordingExecutor>();
    refusing->QueueResult(1);
    std::shared_ptr<CloudDb::CloudSqlExecutor> previous = CloudDb::SetSqlExecutor(refusing);
    m_modal->queueAnswer(platform::IDOK);
    dialog.OnNewRecord();
    CloudDb::SetSqlExecutor(previous);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"新建模型失败！"});
    EXPECT_TRUE(stored().empty());
    // The record of shown dialogs is not cleared in this test: one form from the cancelled
    // command, one answered with OK, and one shown again after the failed insert make three.
    EXPECT_EQ(m_modal->shown().size(), 3u) << "after the refusal the form showed again (and was left)";
}

TEST_F(CDlgModelMgrTest, ModifyWritesOnlyTheFormsColumns) {
    seed({makeModelRow("M1", "隧道", "M0001", 1), makeModelRow("M2", "桥", "M0002", 2)});
    CDlgModelMgr dialog;
    openDialog(dialog);
    // The server's row changes behind the dialog: a change writes only its own columns.
    ServerExecute("update RkSn_Model set Version = 9, ModUserName = '李工' where ModelID = 'M2'");
    dialog.List()->selectRow(1, true);
    m_modal->queueAction([](QDialog& form) {
        EXPECT_EQ(formValue(form, 1)->GetText(), "M2");
        formValue(form, 2)->SetText("新桥");
        formValue(form, 3)->SetText("M0020");
        formValue(form, 4)->SetText("5.5");
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog.OnModifyRecord();
    EXPECT_EQ(m_modal->shown()[0].caption, L"请修改模型信息");
    RkSn_ModelRec changed = ServerModel("M2");
    EXPECT_STREQ(changed.ModelName, "新桥");
    EXPECT_STREQ(changed.ModelBH, "M0020");
    EXPECT_EQ(changed.SortXH, 5.5);
    EXPECT_EQ(changed.Version, 9);
    EXPECT_STREQ(changed.ModUserName, "李工");
    // The list is loaded anew after the change, and the changed model is selected again; the
    // second modification below relies on that selection.
    EXPECT_EQ(dialog.List()->selectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(column(dialog, 2)[1], "新桥");

    // A typed text longer than its field is cut to the field, between characters.
    std::string longName = "A";
    for (int i = 0; i < 40; ++i) longName += "中";
    m_modal->queueAction([&](QDialog& form) {
        formValue(form, 2)->SetText(longName);
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog.OnModifyRecord();
    // In GBK the typed name has 1 + 40 * 2 = 81 bytes. The 63 that remain are the "A" and 31 whole
    // characters, 1 + 31 * 2.
    EXPECT_EQ(std::string(ServerModel("M2").ModelName), longName.substr(0, 63));

    // Row 1 is still selected, so this makes two selected rows, and each command that works on a
    // single model must refuse with its own message.
    dialog.List()->selectRow(0, true);
    for (auto [command, message] : std::vector<std::pair<void (CDlgModelMgr::*)(), std::string>>{
             {&CDlgModelMgr::OnModifyRecord, "请选择一个模型修改 !"},
             {&CDlgModelMgr::OnUploadModel, "请选择一个模型上载 !"},
             {&CDlgModelMgr::OnModelRights, "请选择一个模型设置 !"}}) {
        (dialog.*command)();
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{message});
    }
}

TEST_F(CDlgModelMgrTest, UploadAndRightsReloadAndReselectOnlyWhenTheyReportSuccess) {
    seed({makeModelRow("M1", "一", "M0001", 1), makeModelRow("M2", "二", "M0002", 2)});
    CDlgModelMgr dialog;
    openDialog(dialog);
    dialog.List()->selectRow(1, true);
    // The new name exists only on the server, so the cell tells whether the list was reloaded: the
    // old name means no, the new name yes.
    ServerExecute("update RkSn_Model set ModelName = '改' where ModelID = 'M2'");

    m_prompts->queueFileName(std::nullopt);  // the package question is cancelled
    dialog.OnUploadModel();
    EXPECT_EQ(m_prompts->fileDialogs().size(), 1u);
    EXPECT_EQ(column(dialog, 2)[1], "二");

    // Even when the rights dialog is left with Cancel, the list is reloaded and the row selected
    // again, unlike the cancelled upload above.
    m_modal->queueAnswer(platform::IDCANCEL);
    dialog.OnModelRights();
    // One dialog in all, because the upload's file question went through the prompts and not
    // through the modal dialogs.
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].templateId, 7051);
    EXPECT_EQ(column(dialog, 2)[1], "改");
    EXPECT_EQ(dialog.List()->selectedRows(), (std::vector<int>{1}));
}

TEST_F(CDlgModelMgrTest, DeletingNeedsOneYesAnswer) {
    // IDYES comes last on purpose of the order: after the loop one model is left for the check
    // without a selection.
    for (int answer : {platform::IDNO, platform::IDCANCEL, platform::IDYES}) {
        for (const RkSn_ModelRec& rec : stored()) CloudDb::DelRkSn_ModelByItemID(rec.ItemID);
        // The apostrophe in the second id checks that deleting copes with a quote in the key
        // values. The first two rows are selected, so M3 is the one that survives a Yes.
        seed({makeModelRow("M1", "一", "M0001", 1), makeModelRow("M'2", "二", "M0002", 2), makeModelRow("M3", "三", "M0003", 3)});
        CDlgModelMgr dialog;
        openDialog(dialog);
        dialog.List()->selectRow(0, true);
        dialog.List()->selectRow(1, true);
        m_prompts->queueAnswer(answer);
        dialog.OnDeleteRecords();
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{"是否删除选中的 2 个模型 ?"});
        EXPECT_EQ(stored().size(), answer == platform::IDYES ? 1u : 3u);
        // The list must agree with the server after each answer, whether or not rows were deleted.
        EXPECT_EQ(dialog.List()->rowTotal(), int(stored().size()));
    }
    CDlgModelMgr dialog;
    openDialog(dialog);
    dialog.OnDeleteRecords();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"请先选择要删除的模型 !"});
}

TEST_F(CDlgModelMgrTest, ButtonsAndMenuFollowTheSelectionInManagementMode) {
    seed({makeModelRow("M1", "一", "M0001", 1), makeModelRow("M2", "二", "M0002", 2)});
    CDlgModelMgr dialog;
    openDialog(dialog);
    auto enabled = [&](int id) { return dialog.item(id)->isEnabled(); };
    EXPECT_FALSE(dialog.item(platform::IDOK)->isVisibleTo(&dialog));
    // With nothing selected each of the three must be off; the "or" under EXPECT_FALSE fails as
    // soon as one is on.
    EXPECT_FALSE(enabled(recordmgr::kDelete) || enabled(CDlgModelMgr::kUpload) || enabled(CDlgModelMgr::kRights));
    dialog.List()->selectRow(0, true);
    // The button states are brought up to date by the click handler, so it is called after each
    // change of the selection.
    dialog.OnListClick();
    EXPECT_TRUE(enabled(recordmgr::kModify) && enabled(CDlgModelMgr::kUpload) && enabled(CDlgModelMgr::kRights));
    dialog.List()->selectRow(1, true);
    dialog.OnListClick();
    // With two rows selected the commands for a single model go off, while deleting, which takes
    // several rows, stays on.
    EXPECT_FALSE(enabled(recordmgr::kModify) || enabled(CDlgModelMgr::kUpload) || enabled(CDlgModelMgr::kRights));
    EXPECT_TRUE(enabled(recordmgr::kDelete));

    dialog.OnListRClick();
    const auto menus = m_menus->shown();
    ASSERT_EQ(menus.size(), 1u);
    std::vector<std::pair<int, bool>> items;
    for (const auto& item : menus[0].items) items.emplace_back(item.commandId, item.enabled);
    // The menu for the same two rows follows the buttons: 3003, 3004 and 3005 work on one model
    // and are disabled. The entries with id 0 stand between the groups and count as items, which
    // puts the access rights command, 3005, at index 6.
    EXPECT_EQ(items, (std::vector<std::pair<int, bool>>{{3001, true}, {3002, true}, {0, true}, {3003, false},
                                                        {0, true}, {3004, false}, {3005, false}, {0, true},
                                                        {32771, true}}));
    EXPECT_EQ(menus[0].items[6].text, L"设置模型访问权限");
}

TEST_F(CDlgModelMgrTest, TheInformationPageShowsTheVersionFieldsOnlyForAnUploadedModel) {
    seed({makeModelRow("M1", "一", "M0001", 1), makeModelRow("M2", "二", "M0002", 2, 4)});
    CDlgModelMgr dialog;
    openDialog(dialog);
    EXPECT_EQ(dialog.m_tabInfo.m_nRowCount, 0);
    dialog.List()->selectRow(0, true);
    dialog.OnListClick();
    EXPECT_EQ(infoLabels(dialog), (std::vector<std::string>{"项目ID", "模型ID", "模型名称", "模型编号", "备注"}));
    // Selecting adds to the selection, so row 0 has to be released first for the page to follow
    // row 1 alone.
    dialog.List()->selectRow(0, false);
    dialog.List()->selectRow(1, true);
    dialog.OnListClick();
    EXPECT_EQ(infoLabels(dialog), (std::vector<std::string>{"项目ID", "模型ID", "模型名称", "模型编号", "模型版本号",
                                                             "发布类型", "发布者姓名", "发布时间", "备注"}));
    // The four version fields stand between the number and the notes, so the publish type is in
    // row 6 and the publishing time in row 8. Publish type 1 is shown as a text.
    EXPECT_EQ(dialog.m_tabInfo.FindCell(6, 3)->GetText(), "多文件");
    EXPECT_EQ(dialog.m_tabInfo.FindCell(8, 3)->GetText(), "2023-11-14 23:13:20");
}

TEST_F(CDlgModelMgrTest, PickingModeHidesTheManagementAndMarksLocalModels) {
    const std::string localId = "{11111111-2222-3333-4444-555555555555}";
    const std::string remoteId = "{66666666-2222-3333-4444-555555555555}";
    seed({makeModelRow(localId, "本地", "M0001", 1), makeModelRow(remoteId, "远程", "M0002", 2)});
    std::filesystem::create_directories(m_folder / "work" / localId);
    // A folder whose name merely ends in the model id must not mark the model as local; the name
    // has to be the id itself.
    std::filesystem::create_directories(m_folder / "work" / ("x" + remoteId));
    // Joining an empty name leaves a separator at the end of the path.
    g_strWorkPath = (m_folder / "work" / "").string();
    CDlgModelMgr dialog;
    openDialog(dialog, 1);
    EXPECT_TRUE(dialog.item(platform::IDOK)->isVisibleTo(&dialog));
    for (int id : {3001, 3002, 3003, 3004, 3005}) EXPECT_FALSE(dialog.item(id)->isVisibleTo(&dialog)) << id;
    // The colour covers the whole row, so each of the ten columns is checked, in the local row and
    // in the other one.
    for (int col = 0; col < 10; ++col) {
        EXPECT_EQ(dialog.List()->cellBkColor(0, col), CDlgModelMgr::kLocalModelColor) << col;
        EXPECT_NE(dialog.List()->cellBkColor(1, col), CDlgModelMgr::kLocalModelColor) << col;
    }
    dialog.OnListRClick();
    EXPECT_TRUE(m_menus->shown().empty());
    // Confirming without a selection asks for one; the double click further down then picks the
    // row and closes the dialog with IDOK.
    dialog.OnPickOK();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"请选择一个模型 !"});
    dialog.List()->selectRow(1, true);
    dialog.OnListDblClk();
    EXPECT_EQ(dialog.result(), platform::IDOK);
    EXPECT_EQ(dialog.m_curModel.ModelID, remoteId);
}

TEST_F(CDlgModelMgrTest, ChooseModelThroughTheTableAnswersThePickedModel) {
    seed({makeModelRow("M1", "一", "M0001", 1), makeModelRow("M2", "二", "M0002", 2)});
    // The record starts with another model's data, to show that a cancelled choice leaves it
    // untouched and a confirmed one replaces it.
    RkSn_ModelRec chosen = makeModelRow("old", "旧", "X", 0);
    m_modal->queueAnswer(platform::IDCANCEL);
    EXPECT_EQ(ChooseModel(nullptr, "P1", chosen), 0);
    EXPECT_STREQ(chosen.ModelID, "old");
    m_modal->queueAction([](QDialog& dialog) {
        // The cast to a reference throws when the dialog shown is of another class, so the choice
        // is known to go through this dialog.
        auto& models = dynamic_cast<CDlgModelMgr&>(dialog);
        models.List()->selectRow(1, true);
        platform::ui::clickItem(dialog, platform::IDOK);
    });
    EXPECT_EQ(ChooseModel(nullptr, "P1", chosen), 1);
    EXPECT_STREQ(chosen.ModelID, "M2");
    ASSERT_EQ(m_modal->shown().size(), 2u);
    EXPECT_EQ(m_modal->shown()[1].templateId, 57042);

    m_modal->queueAnswer(platform::IDCANCEL);
    // The management run answers 1 although the dialog was left with Cancel, whereas the choice
    // above answers 0 in that case.
    EXPECT_EQ(RunModelMgrDialog(nullptr, "P1"), 1);
    EXPECT_EQ(m_modal->shown().size(), 3u);
}

TEST_F(CDlgModelMgrTest, AClickDownloadsTheSnapshotAndDrawsItFittedIntoTheFrame) {
    RkSn_ModelRec model = makeModelRow("M1", "一", "M0001", 1);
    const std::string snapId = storeSnapshot("{ABCDEF01-2345-6789-ABCD-EF0123456789}");
    // The model row names the stored file by its id; the click follows this link from the list to
    // the file store.
    std::snprintf(model.SnapFileID, sizeof model.SnapFileID, "%s", snapId.c_str());
    seed({model});
    CDlgModelMgr dialog;
    openDialog(dialog);
    dialog.List()->selectRow(0, true);
    dialog.OnListClick();
    // The local copy is named after the file id, with the ending .bmp in place of the store's
    // .dat.
    const std::string expected = g_strModuleFolder + "QSN/Snap/" + snapId + ".bmp";
    EXPECT_EQ(dialog.m_strThumbPath, expected);
    EXPECT_TRUE(std::filesystem::exists(expected));
    EXPECT_TRUE(TakeMessages().empty());

    const QImage shot = dialog.grab().toImage();
    const QRect frame = dialog.item(CDlgModelMgr::kThumbnail)->geometry();
    // The right and bottom edges are built from width and height because QRect::right() and
    // bottom() lie one pixel further in. The size passed is that of the stored picture, 40 by 20.
    const platform::draw::Rect drawn = CDlgModelMgr::FitThumbnail(
        {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()}, 40, 20);
    const int midY = (drawn.top + drawn.bottom) / 2;
    // Five pixels inside the drawn area keep the samples off its edges, where scaling could mix
    // colours.
    EXPECT_EQ(QColor(shot.pixel(drawn.left + 5, midY)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(drawn.right - 5, midY)), QColor(0, 0, 255));
    // The last two samples lie outside the picture: one on the background left by the margin, one
    // on the frame's own border line.
    EXPECT_EQ(QColor(shot.pixel(frame.left() + 3, frame.top() + 3)), QColor(12, 12, 12));
    EXPECT_EQ(QColor(shot.pixel(frame.left(), frame.top() + 20)), QColor(0, 167, 247));
}

TEST_F(CDlgModelMgrTest, NoThumbnailForASnapshotIdThatIsNoGuidOrWithoutTheSnapshotFolder) {
    struct Case {
        std::string snapId;
        bool folderBlocked;
    };
    // The first id has no GUID form, the second has 10 digits in its last group instead of 12, and
    // the third is well formed but a plain file stands where the QSN folder has to be.
    const Case cases[] = {{"..\\..\\evil", false}, {"{ABCDEF01-2345-6789-ABCD-EF01234567}", false},
                          {"{ABCDEF01-2345-6789-ABCD-EF0123456789}", true}};
    for (const Case& c : cases) {
        for (const RkSn_ModelRec& rec : stored()) CloudDb::DelRkSn_ModelByItemID(rec.ItemID);
        RkSn_ModelRec model = makeModelRow("M1", "一", "M0001", 1);
        std::snprintf(model.SnapFileID, sizeof model.SnapFileID, "%s", c.snapId.c_str());
        seed({model});
        // Clears what the previous case left, be it a folder or the blocking file, so that each
        // case decides for itself whether the folder can be made.
        std::filesystem::remove_all(m_folder / "lib" / "QSN");
        if (c.folderBlocked) writeTestFile(m_folder / "lib" / "QSN", "a file where the folder belongs");
        auto recording = std::make_shared<RecordingExecutor>();
        CDlgModelMgr dialog;
        openDialog(dialog);
        dialog.List()->selectRow(0, true);
        // The recorder is put in only after the list was loaded from the real server and is taken
        // out right after the click, so it holds just the statements that the click itself would
        // send.
        std::shared_ptr<CloudDb::CloudSqlExecutor> previous = CloudDb::SetSqlExecutor(recording);
        dialog.OnListClick();
        CloudDb::SetSqlExecutor(previous);
        EXPECT_TRUE(recording->sent.empty()) << c.snapId;  // nothing asked of the server
        EXPECT_EQ(dialog.m_strThumbPath, "") << c.snapId;
        EXPECT_TRUE(TakeMessages().empty()) << c.snapId;
        // The page still follows the click.
        EXPECT_EQ(dialog.m_tabInfo.FindCell(2, 3)->GetText(), "M1");
    }
}

// The expected areas follow from one scale, the larger of width ratio and height ratio times 1.05.
// For the wide image that is 1000 / 400 * 1.05 = 2.625, giving 380 by 38 pixels; centred in the
// frame at (10, 20), it starts at 10 + 20 / 2 = 20 and 20 + 162 / 2 = 101.
TEST_F(CDlgModelMgrTest, TheThumbnailIsFittedWithAMarginAndCentred) {
    struct Case {
        platform::draw::Rect frame;
        int w, h;
        platform::draw::Rect drawn;
    };
    // Fractions are dropped, not rounded: the tall image has scale 600 / 300 * 1.05 = 2.1, so its
    // width 50 / 2.1 = 23.8 becomes 23, and its left edge (100 - 23) / 2 = 38.5 becomes 38.
    const Case cases[] = {
        {{0, 0, 200, 200}, 105, 105, {5, 5, 195, 195}},        // 105 / 0.55125 = 190.5 pixels
        {{10, 20, 410, 220}, 1000, 100, {20, 101, 400, 139}},  // wide image: the width ratio decides
        {{0, 0, 100, 300}, 50, 600, {38, 7, 61, 292}},         // tall image: the height ratio decides
    };
    for (const Case& c : cases) {
        const platform::draw::Rect r = CDlgModelMgr::FitThumbnail(c.frame, c.w, c.h);
        // Compared as vectors, a mismatch prints all four edges at once.
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{c.drawn.left, c.drawn.top, c.drawn.right, c.drawn.bottom}));
    }
}

}  // namespace
