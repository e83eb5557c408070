// The model, task and monitoring exports as other programs call them: UTF-16
// texts and wide records, the TCP test peer as the server, stand-ins in the
// management dialog table.
#include "TransferTestSupport.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/session/ManagementDialogs.h"
#include "cloud/session/ModelEntryPoints.h"
#include "cloud/session/ModelUpload.h"
#include "cloud/session/Session.h"
#include "collab/common/CTeamadminInfo.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Test texts are written in GBK terms, as the session code holds them, and widened here for the
// exports, which take UTF-16.
std::u16string u16(const std::string& gbk) { return platform::gbkToUtf16(gbk); }

// What the dialog stand-ins saw and answer.
struct DialogScript {
    int chooseCalls = 0;
    std::string chooseProject;
    std::string chosenModelId;  // empty: the dialog is cancelled
    // What the edit dialog returns: 0 for leaving without confirming, 1 for confirming.
    int editResult = 0;
    std::string editModelId;
    // -1 means that the dialog was never called, as the tests pass only 0 or 1.
    int32_t editIsNew = -1;
    std::string curve;
};
DialogScript g_script;

// Notes the project it was asked for, then either cancels with 0 or reads the chosen model's row
// from the peer and passes on the query's result.
int32_t chooseModelStandIn(void*, const std::string& projectId, RkSn_ModelRec& chosen) {
    ++g_script.chooseCalls;
    g_script.chooseProject = projectId;
    if (g_script.chosenModelId.empty()) return 0;
    return CloudDb::GetTopRkSn_ModelByCnd("ModelID=" + rkSnSqlText(g_script.chosenModelId), &chosen);
}

int32_t editMonitorPointStandIn(void*, int32_t isNew, RkSn_MonitorRec& point, const std::string& modelId) {
    g_script.editIsNew = isNew;
    g_script.editModelId = modelId;
    // The dialog edits its copy whatever the user does at the end.
    SetInfoText(point.MON_BH, "JC-02");
    // These edits are made even when editResult is 0, so the entry has to work on a copy and drop
    // it unless the dialog confirms.
    point.MON_WarningValue = 12.5;
    return g_script.editResult;
}

// 101 is the only code with a name. An empty text for the others is what makes _GetMonitorTypeName
// answer 0.
std::string monitorItemNameStandIn(int32_t code) { return code == 101 ? "地表沉降" : ""; }

int32_t curveStandIn(const std::string& modelId, const std::string& monId) {
    // The two ids are joined so that one comparison checks both their content and their order.
    g_script.curve = modelId + "|" + monId;
    return 1;
}

class SitevaultEntryPointsTest : public TransferPeerFixture {
protected:
    void SetUp() override {
        TransferPeerFixture::SetUp();
        g_script = DialogScript{};
        ManagementDialogTable& table = managementDialogs();
        table.ChooseModel = chooseModelStandIn;
        table.EditMonitorPoint = editMonitorPointStandIn;
        table.GetMonitorItemName = monitorItemNameStandIn;
        table.ShowMonitorCurveDialog = curveStandIn;
        AddServerModel("M1");
        g_bLoggedIn = 1;
        g_strProjectId = "P1";
    }
    void TearDown() override {
        managementDialogs() = ManagementDialogTable{};
        g_strProjectId = "1";
        TransferPeerFixture::TearDown();
    }
    std::string TaskValue(const std::string& column) {
        return ServerValue("select " + column + " from RkSn_SG_Task where TSK_ID = 'T1'");
    }
    // A file of the test folder by its GBK name, as callers pass it.
    std::u16string LocalPath(const std::string& name) const { return u16(m_folder.path().string() + "/" + name); }
};

TEST_F(SitevaultEntryPointsTest, OpenModelNeedsAWorkFolderAndAChosenModel) {
    RkSn_ModelRecW record;
    // A pattern in every byte makes any write visible, even the writing of a zero. The memcmp
    // below covers both failing calls.
    std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
    RkSn_ModelRecW before = record;

    EXPECT_EQ(_OpenModel(&record), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"请先设置工作路径!"});
    // The work folder is checked before the dialog, so the user isn't asked to choose a model that
    // couldn't be placed anywhere.
    EXPECT_EQ(g_script.chooseCalls, 0);

    const std::u16string work = u16((m_folder / "work" / "").string());
    ASSERT_EQ(_SetWorkPath(work.c_str()), 1);
    EXPECT_EQ(_OpenModel(&record), 0);
    EXPECT_EQ(g_script.chooseCalls, 1);
    EXPECT_EQ(g_script.chooseProject, "P1");
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);

    // A chosen model is downloaded into the work folder and handed back.
    m_prompts->queueFileName(platform::utf8ToWide(
        WritePackage(m_folder / "pkg", {0, {{"main.hvp", "hvp"}, {"main.bmp", "bmp"}}, "", 0}).string()));
    // No answer is queued because M1 has no upload yet and the overwrite question doesn't come.
    ASSERT_EQ(UpLoadModelFromPubFile(nullptr, ServerModel("M1")), 1);
    TakeMessages();
    g_script.chosenModelId = "M1";
    EXPECT_EQ(_OpenModel(&record), 1);
    EXPECT_EQ(readTestFile(m_folder / "work" / "M1" / "main.hvp"), "hvp");
    EXPECT_EQ(std::u16string(record.ModelID), u"M1");
    EXPECT_EQ(std::u16string(record.ModelName), u"隧道模型");
    // The version was raised by the upload a few lines above, so the record holds the server's
    // present row and not an earlier state.
    EXPECT_EQ(record.Version, 1);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(SitevaultEntryPointsTest, OpenModelLogsInFirstAndStopsWhenTheLoginIsCancelled) {
    g_bLoggedIn = 0;
    const auto modal = std::make_shared<platform::ui::ModalResponder>();  // every dialog cancelled
    // Puts the responder in charge of modal dialogs for this test only, so the login dialog closes
    // without a user.
    platform::ui::ScopedModalResponder scope(modal);
    const std::u16string work = u16((m_folder / "work" / "").string());
    _SetWorkPath(work.c_str());
    RkSn_ModelRecW record{};
    EXPECT_EQ(_OpenModel(&record), 0);
    // Exactly one dialog, the login. After its cancelling the model choice must not be reached,
    // which chooseCalls confirms below.
    EXPECT_EQ(modal->shown().size(), 1u);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"用户登陆失败 !"});
    EXPECT_EQ(g_script.chooseCalls, 0);
}

TEST_F(SitevaultEntryPointsTest, TaskDocumentsGoUpComeDownAndAreDeleted) {
    // The name has Chinese characters and an upper-case extension on purpose: the row must keep
    // the name as it is but hold the extension as "pdf".
    writeTestFile(m_folder / platform::pathFromGbk("计划.PDF"), "8 bytes!");
    char16_t docId[51];
    // Filled with 'x' so that an id written without its terminating zero would show up as a longer
    // text.
    std::fill(std::begin(docId), std::end(docId), u'x');
    ASSERT_EQ(_UpLoadOneTaskDoc(u"M1", u"T1", LocalPath("计划.PDF").c_str(), docId), 1);
    const std::string id = platform::utf16ToGbk(docId);
    ASSERT_EQ(id.size(), 38u);
    const std::string serverPath = "QSN\\P1\\M1\\TaskDoc\\" + id + ".dat";
    EXPECT_EQ(readTestFile(StoreFile(serverPath)), "8 bytes!");
    // One joined text checks seven columns at once. The length reads "8.0" because the column
    // holds a real number: 8 bytes were written.
    EXPECT_EQ(ServerValue("select TSK_ID || '|' || TSKD_FileName || '|' || TSKD_FileExt || '|' || TSKD_FileLen || '|' "
                          "|| TSKD_UpUserName || '|' || TSKD_FilePath || '|' || ModelID from RkSn_SG_TaskDoc "
                          "where TSKD_ID = '" + id + "'"),
              "T1|计划.PDF|pdf|8.0|张工|" + serverPath + "|M1");
    EXPECT_FALSE(ServerValue("select TSKD_UpTime from RkSn_SG_TaskDoc").empty());

    ASSERT_EQ(_DownloadOneTaskDoc(u"M1", u"T1", LocalPath("copy.pdf").c_str(), docId), 1);
    EXPECT_EQ(readTestFile(m_folder / "copy.pdf"), "8 bytes!");
    // The download selects the row by task as well, so the right document id under task T2 finds
    // nothing. Deleting, below, is less strict.
    EXPECT_EQ(_DownloadOneTaskDoc(u"M1", u"T2", LocalPath("other.pdf").c_str(), docId), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"读入服务器“任务文档信息”错误 !"});

    // Any task id deletes it: the model and the document select the row.
    ASSERT_EQ(_DeleteOneTaskDoc(u"M1", u"T-other", docId), 1);
    EXPECT_EQ(ServerValue("select count(*) from RkSn_SG_TaskDoc"), "0");
    EXPECT_FALSE(std::filesystem::exists(StoreFile(serverPath)));

    // Each entry gives a file, a model and the one message expected. The last uses a valid file
    // with an unknown model, so the failure comes from the model's row.
    struct Failure {
        const char* file;
        const char16_t* model;
        std::string message;
    } failures[] = {
        {"empty.pdf", u"M1", "本地文件" + (m_folder / "empty.pdf").string() + "长度为零!"},
        {"missing.pdf", u"M1", "找不到本地文件" + (m_folder / "missing.pdf").string() + "!"},
        {"计划.PDF", u"M9", "读入服务器“模型基本信息”错误 !"},
    };
    writeTestFile(m_folder / "empty.pdf", "");
    for (const Failure& failure : failures) {
        // Filled again in each round; the zero found afterwards must have been written by the
        // failing call itself.
        std::fill(std::begin(docId), std::end(docId), u'x');
        EXPECT_EQ(_UpLoadOneTaskDoc(failure.model, u"T1", LocalPath(failure.file).c_str(), docId), 0);
        EXPECT_EQ(docId[0], u'\0') << failure.file;
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{failure.message});
    }
    EXPECT_EQ(ServerValue("select count(*) from RkSn_SG_TaskDoc"), "0");
}

TEST_F(SitevaultEntryPointsTest, TaskModelsAndTheirSnapshotsAreRecordedInTheTask) {
    // The upload only updates a task row and never adds one, so the row has to exist first. "old
    // snap" and 3 are there to be replaced.
    ServerExecute("insert into RkSn_SG_Task(ItemID, TSK_ID, ModelID, SnapFilePath, SnapFileLen) "
                  "values('I-T1', 'T1', 'M1', 'old snap', 3)");
    writeTestFile(m_folder / "a.IVE", "model file");
    writeTestFile(m_folder / "a.png", "snap");
    // The upper-case ".IVE" must be recognised like ".ive": ModelType becomes 1, while ".osg"
    // below gives 0.
    ASSERT_EQ(_UpLoadOneTaskModelFile(u"M1", u"T1", LocalPath("a.IVE").c_str(), LocalPath("a.png").c_str()), 1);
    // Both stored files are named after the task id and not after a new id. The subfolder, 0 or 1,
    // tells the model from its snapshot.
    EXPECT_EQ(readTestFile(StoreFile("QSN\\P1\\M1\\TaskModel\\0\\T1.dat")), "model file");
    EXPECT_EQ(readTestFile(StoreFile("QSN\\P1\\M1\\TaskModel\\1\\T1.dat")), "snap");
    EXPECT_EQ(TaskValue("ModelFilePath || '|' || ModelType || '|' || ModelFileLen || '|' || SnapFileLen || '|' || "
                        "SnapFilePath"),
              "QSN\\P1\\M1\\TaskModel\\0\\T1.dat|1|10.0|4.0|QSN\\P1\\M1\\TaskModel\\1\\T1.dat");

    // Without a snapshot its length is 0 and its path stays.
    writeTestFile(m_folder / "b.osg", "other model");
    ASSERT_EQ(_UpLoadOneTaskModelFile(u"M1", u"T1", LocalPath("b.osg").c_str(), u""), 1);
    // "other model" has 11 bytes. The snapshot length is reset to 0.0 while the path still names
    // the earlier file, so the length is what tells whether there is a current snapshot.
    EXPECT_EQ(TaskValue("ModelType || '|' || ModelFileLen || '|' || SnapFileLen || '|' || SnapFilePath"),
              "0|11.0|0.0|QSN\\P1\\M1\\TaskModel\\1\\T1.dat");

    EXPECT_EQ(_UpLoadOneTaskModelFile(u"M1", u"T9", LocalPath("b.osg").c_str(), nullptr), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"找不到TskID=T9的施工任务信息!"});
    EXPECT_EQ(_UpLoadOneTaskModelFile(u"M1", u"T1", LocalPath("gone.ive").c_str(), nullptr), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"找不到本地文件" + (m_folder / "gone.ive").string() + "!"});
    // The row still shows 11.0 from b.osg: a file that can't be read leaves the task as it was.
    EXPECT_EQ(TaskValue("ModelFileLen"), "11.0");
}

TEST_F(SitevaultEntryPointsTest, ATaskRowThatCannotBeUpdatedFailsTheTaskModelUpload) {
    ServerExecute("insert into RkSn_SG_Task(ItemID, TSK_ID, ModelID, SnapFilePath) values('I-T1', 'T1', 'M1', 'old')");
    writeTestFile(m_folder / "a.ive", "model file");
    writeTestFile(m_folder / "a.png", "snap");
    struct Case {
        const char* refusedColumn;  // the server refuses updates that set it
        std::string message;
        std::string taskAfter;
    };
    // The model's and the snapshot's columns are written by separate updates. In the second case
    // the first update has already succeeded, so the row keeps the new model path and 10.0 beside
    // the "old" snapshot path.
    const Case cases[] = {
        {"ModelFilePath", "更新施工任务的模型文件信息失败!", "|0.0|old"},
        {"SnapFilePath", "更新施工任务的快照文件信息失败!", "QSN\\P1\\M1\\TaskModel\\0\\T1.dat|10.0|old"},
    };
    for (const Case& c : cases) {
        // In SQLite such a trigger fires only for updates that set the named column, and
        // raise(abort) makes that statement fail. This breaks one of the two updates and lets the
        // other through.
        ServerExecute(std::string("create trigger refuse before update of ") + c.refusedColumn +
                      " on RkSn_SG_Task begin select raise(abort, 'refused'); end");
        EXPECT_EQ(_UpLoadOneTaskModelFile(u"M1", u"T1", LocalPath("a.ive").c_str(), LocalPath("a.png").c_str()), 0)
            << c.refusedColumn;
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{c.message});
        // The insert left the model columns NULL, and in SQL joining with NULL gives NULL, so
        // coalesce is needed to get the "|0.0|old" of the first case.
        EXPECT_EQ(TaskValue("coalesce(ModelFilePath, '') || '|' || coalesce(ModelFileLen, 0.0) || '|' || SnapFilePath"),
                  c.taskAfter);
        // The trigger has the same name in each round, and creating it again would fail if it were
        // still there.
        ServerExecute("drop trigger refuse");
    }
    // With the server willing again the same upload succeeds.
    EXPECT_EQ(_UpLoadOneTaskModelFile(u"M1", u"T1", LocalPath("a.ive").c_str(), LocalPath("a.png").c_str()), 1);
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(TaskValue("SnapFilePath"), "QSN\\P1\\M1\\TaskModel\\1\\T1.dat");
}

TEST_F(SitevaultEntryPointsTest, SiteAttachmentsNeedALoginAndFetchFileOrSnapshot) {
    ServerExecute("insert into RkSn_SG_TaskWorkAttach(ItemID, ModelID, TWA_ID, TWA_FilePath, TWA_SnapPath) "
                  "values('I-A1', 'M1', 'A1', 'QSN\\att.dat', 'QSN\\snap.dat')");
    std::filesystem::create_directories(StoreFile("QSN\\att.dat").parent_path());
    writeTestFile(StoreFile("QSN\\att.dat"), "attachment");
    writeTestFile(StoreFile("QSN\\snap.dat"), "snapshot");
    // The last argument picks the file: 0 takes TWA_FilePath, 1 takes TWA_SnapPath of the same
    // row.
    ASSERT_EQ(_DownloadTaskWorkAttach(u"M1", u"A1", LocalPath("att").c_str(), 0), 1);
    ASSERT_EQ(_DownloadTaskWorkAttach(u"M1", u"A1", LocalPath("snap").c_str(), 1), 1);
    EXPECT_EQ(readTestFile(m_folder / "att"), "attachment");
    EXPECT_EQ(readTestFile(m_folder / "snap"), "snapshot");
    EXPECT_EQ(_DownloadTaskWorkAttach(u"M1", u"A9", LocalPath("x").c_str(), 0), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"读入服务器“任务现场上传附件信息”错误 !"});

    // Before any login: 0, silently, nothing asked of the server.
    g_bLoggedIn = 0;
    // With the table gone, any query for the attachment would fail and be reported. The empty
    // message list is therefore the proof that the server wasn't asked.
    ServerExecute("drop table RkSn_SG_TaskWorkAttach");
    EXPECT_EQ(_DownloadTaskWorkAttach(u"M1", u"A1", LocalPath("late").c_str(), 0), 0);
    EXPECT_TRUE(TakeMessages().empty());
    // The document download does not look at the login and asks the server.
    EXPECT_EQ(_DownloadOneTaskDoc(u"M1", u"T1", LocalPath("doc").c_str(), u"D1"), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"读入服务器“任务文档信息”错误 !"});
}

TEST_F(SitevaultEntryPointsTest, MonitoringPointEditKeepsTheRecordUnlessConfirmed) {
    RkSn_MonitorRecW point{};
    const std::u16string notGbk = u"\u0e01\u0e02";  // no GBK form: a round trip would turn it into "??"
    std::copy(notGbk.begin(), notGbk.end(), point.Notes);
    point.MON_WarningValue = 1.0;
    const RkSn_MonitorRecW before = point;

    EXPECT_EQ(_InputMonitorPara(nullptr, 0, u"M1", &point), 0);
    EXPECT_EQ(std::memcmp(&point, &before, sizeof point), 0);
    EXPECT_EQ(g_script.editIsNew, 0);
    EXPECT_EQ(g_script.editModelId, "M1");

    g_script.editResult = 1;
    EXPECT_EQ(_InputMonitorPara(nullptr, 1, u"M1", &point), 1);
    EXPECT_EQ(std::u16string(point.MON_BH), u"JC-02");
    EXPECT_EQ(point.MON_WarningValue, 12.5);
    EXPECT_EQ(g_script.editIsNew, 1);
}

TEST_F(SitevaultEntryPointsTest, MonitorItemNamesAndCurves) {
    char16_t name[11];
    std::fill(std::begin(name), std::end(name), u'#');
    EXPECT_EQ(_GetMonitorTypeName(999, name), 0);
    // An unknown code leaves the caller's buffer alone, without even an empty text.
    EXPECT_EQ(name[0], u'#');
    EXPECT_EQ(_GetMonitorTypeName(101, name), 1);
    EXPECT_EQ(std::u16string(name), u"地表沉降");

    // The apostrophe must arrive unchanged: the ids go to the dialog as they are, not quoted for
    // SQL.
    EXPECT_EQ(_ShowMonitorCurve(u"M1", u"点'1"), 1);
    EXPECT_EQ(g_script.curve, "M1|点'1");

    // Without the dialogs the entries refuse.
    managementDialogs() = ManagementDialogTable{};
    EXPECT_EQ(_GetMonitorTypeName(101, name), 0);
    EXPECT_EQ(_ShowMonitorCurve(u"M1", u"1"), 0);
    RkSn_MonitorRecW point{};
    EXPECT_EQ(_InputMonitorPara(nullptr, 1, u"M1", &point), 0);
}

}  // namespace
