// Model upload against the TCP test peer: rows in its SQLite database, files
// in its store, packages written as publishing writes them.
#include "TransferTestSupport.h"

#include "cloud/session/IniProfile.h"
#include "cloud/session/ModelUpload.h"
#include "collab/common/CTeamadminInfo.h"
#include "platform/os/TextCodec.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Every test drives the whole upload through UpLoadModelFromPubFile, with scripted answers in
// place of the user, and then reads the peer's database and store to see what arrived. The fixture
// adds M1 without files, so the first upload of a test is a new one.
class CModel_UpLoadTest : public TransferPeerFixture {
protected:
    void SetUp() override {
        TransferPeerFixture::SetUp();
        AddServerModel("M1");
    }

    // Uploads the package whose control file is `pubinfo` to M1, the file
    // dialog answered with it, and answers the entry's result.
    int32_t Upload(const std::filesystem::path& pubinfo) {
        // Only the file dialog is answered here. When M1 already has an upload, the test must
        // queue the answer to the overwrite question itself before calling this.
        m_prompts->queueFileName(platform::utf8ToWide(pubinfo.string()));
        // The record is read from the server for each call, so a second upload starts with the
        // version and file ids left by the first.
        return UpLoadModelFromPubFile(nullptr, ServerModel("M1"));
    }
    std::string ModelColumn(const std::string& column) {
        return ServerValue("select " + column + " from RkSn_Model where ModelID = 'M1'");
    }
    std::string FileRow(const std::string& column, const std::string& fileId) {
        return ServerValue("select " + column + " from RkSn_Model_Files where ModelID = 'M1' and FileID = '" + fileId +
                           "'");
    }
    std::string StoredModelFile(int type, const std::string& fileId) {
        // The type is also the folder in the store: 0 for whole model files, 1 for thumbnails, 2
        // for slices.
        return readTestFile(StoreFile("QSN\\P1\\M1\\Model\\" + std::to_string(type) + "\\" + fileId + ".dat"));
    }
    std::filesystem::path OneFilePackage(const std::string& hvp = "hvp bytes", const std::string& bmp = "bmp bytes") {
        // Always the same folder, so calling this again with other text changes the package in
        // place, and with the same text leaves every CRC as it was.
        return WritePackage(m_folder / "pkg", {0, {{"main.hvp", hvp}, {"main.bmp", bmp}}, "", 0});
    }
};

TEST_F(CModel_UpLoadTest, FirstUploadStoresFilesRowsVersionAndComponentRows) {
    // No answer is queued, and the single message below confirms that a first upload asks nothing.
    ASSERT_EQ(Upload(OneFilePackage()), 1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"模型发布包共有2个文件，共成功上载2个文件"});

    // The model's row points to its two files by id. All later lookups of rows and stored files
    // start from these ids.
    const std::string hvpId = ModelColumn("HvpFileID");
    const std::string snapId = ModelColumn("SnapFileID");
    ASSERT_EQ(hvpId.size(), 38u);
    ASSERT_EQ(snapId.size(), 38u);
    EXPECT_EQ(ModelColumn("Version"), "1");
    EXPECT_EQ(ModelColumn("ModUserName"), "张工");
    EXPECT_FALSE(ModelColumn("ModTime").empty());
    EXPECT_EQ(StoredModelFile(0, hvpId), "hvp bytes");
    EXPECT_EQ(StoredModelFile(1, snapId), "bmp bytes");

    struct Expected {
        std::string fileId, name, ext, type, crc, savePath;
    } rows[] = {
        {hvpId, "main.hvp", "hvp", "0", Crc32Text("hvp bytes"), "QSN\\P1\\M1\\Model\\0\\" + hvpId + ".dat"},
        {snapId, "main.bmp", "bmp", "1", Crc32Text("bmp bytes"), "QSN\\P1\\M1\\Model\\1\\" + snapId + ".dat"},
    };
    // Both texts are 9 bytes long, so one FileLen fits both rows. Name, type, CRC and path differ
    // and would reveal rows that were mixed up.
    for (const Expected& row : rows) {
        EXPECT_EQ(FileRow("FileName", row.fileId), row.name);
        EXPECT_EQ(FileRow("FileExt", row.fileId), row.ext);
        EXPECT_EQ(FileRow("FileType", row.fileId), row.type);
        EXPECT_EQ(FileRow("FileLen", row.fileId), "9");
        EXPECT_EQ(FileRow("FileCrcCode", row.fileId), row.crc);
        EXPECT_EQ(FileRow("Version", row.fileId), "1");
        EXPECT_EQ(FileRow("SavePath", row.fileId), row.savePath);
        EXPECT_EQ(FileRow("ModUserName", row.fileId), "张工");
        EXPECT_FALSE(FileRow("FileCreateTime", row.fileId).empty());
    }
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_Files"), "2");

    // The package's component rows, with new item ids, under M1.
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_EntType where ModelID = 'M1'"), "2");
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_GouJianClass where ModelID = 'M1'"), "1");
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_GouJian where ModelID = 'M1'"), "3");
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Prop where ModelID = 'M1'"), "2");
    // No row may keep an item id beginning with G. Ids taken over from the package would clash as
    // soon as two models were uploaded from the same one.
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_GouJian where ItemID like 'G%'"), "0");
    EXPECT_EQ(ServerValue("select EntTypeName from RkSn_Model_EntType where EntTypeCode = 2"), "锚杆");

    // The chosen control file is remembered.
    CDataCfgIni settings;
    // Read through a settings object of its own, so the value must have been saved and not just
    // kept in the upload's memory.
    std::string remembered;
    settings.ReadString("PubFile", remembered);
    EXPECT_EQ(remembered, (m_folder / "pkg" / "pubinfo.ini").string());
}

TEST_F(CModel_UpLoadTest, AnUploadedModelIsOverwrittenOnlyAfterYesAndUnchangedFilesStay) {
    ASSERT_EQ(Upload(OneFilePackage()), 1);
    TakeMessages();
    const std::string hvpId = ModelColumn("HvpFileID");
    const std::string modTime = ModelColumn("ModTime");
    // A property row that didn't come from the package, marked by PropFrom 1. Uploading again
    // replaces the package's property rows but must leave this one.
    ServerExecute("insert into RkSn_Prop(ItemID, ModelID, PropName, PropFrom) values('KEEP', 'M1', '手工', 1)");
    // Emptied as a probe: if the table stays empty, the component step didn't run; if its 2 rows
    // return, it did.
    ServerExecute("delete from RkSn_Model_EntType");

    // Both No and Cancel must stop the upload. Anything but a yes leaves the server as it is.
    for (int answer : {platform::IDNO, platform::IDCANCEL}) {
        m_prompts->queueAnswer(answer);
        EXPECT_EQ(Upload(m_folder / "pkg" / "pubinfo.ini"), 0);
        // The file question offers the package chosen last.
        const std::vector<platform::FileDialogRequest> questions = m_prompts->fileDialogs();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_FALSE(questions[0].save);
        EXPECT_EQ(questions[0].filter, L"TarnelBIM模型发布文件(pubinfo.ini)|*.ini|");
        EXPECT_EQ(questions[0].fileName, L"pubinfo.ini");
        EXPECT_EQ(questions[0].folder, platform::utf8ToWide((m_folder / "pkg" / "").string()));
        const std::vector<std::string> messages = TakeMessages();
        ASSERT_EQ(messages.size(), 1u);
        // rfind with position 0 is a test for the beginning of the text. The upload date in the
        // middle varies, so the head and the tail of the message are checked separately.
        EXPECT_EQ(messages[0].rfind("服务器上模型文件已存在，版本号：1, 上载日期：", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(", 上载者：张工 \n是否真要上载覆盖旧模型？"), std::string::npos) << messages[0];
        EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_EntType"), "0");
    }

    // The stored file is changed behind the row: an unchanged package must not send it again.
    writeTestFile(StoreFile("QSN\\P1\\M1\\Model\\0\\" + hvpId + ".dat"), "server copy");
    m_prompts->queueAnswer(platform::IDYES);
    ASSERT_EQ(Upload(m_folder / "pkg" / "pubinfo.ini"), 1);
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    // messages[0] is the overwrite question, so the summary comes second.
    EXPECT_EQ(messages[1], "模型发布包共有2个文件，与服务器比较未发现变化 !");
    // The comparison goes by the CRC in the row, which still matches the package. The stored bytes
    // aren't read, so "server copy" survives.
    EXPECT_EQ(StoredModelFile(0, hvpId), "server copy");
    EXPECT_EQ(ModelColumn("Version"), "1");
    EXPECT_EQ(ModelColumn("ModTime"), modTime);
    // The component rows are written again even though no file changed, which the emptied table
    // proves.
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_EntType where ModelID = 'M1'"), "2");
    // 3 rows: the package's 2 and KEEP.
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Prop where ModelID = 'M1'"), "3");
    EXPECT_EQ(ServerValue("select PropName from RkSn_Prop where ItemID = 'KEEP'"), "手工");

    // A changed model file goes up again under the same id with the next version.
    OneFilePackage("new hvp bytes");
    // The thumbnail has the same bytes as before, so the summary below counts 2 files in the
    // package but only 1 sent.
    m_prompts->queueAnswer(platform::IDYES);
    ASSERT_EQ(Upload(m_folder / "pkg" / "pubinfo.ini"), 1);
    EXPECT_EQ(TakeMessages().back(), "模型发布包共有2个文件，共成功上载1个文件");
    EXPECT_EQ(StoredModelFile(0, hvpId), "new hvp bytes");
    // The version of a file rises only when that file is sent, and the model's version follows
    // once per upload that sent something.
    EXPECT_EQ(FileRow("Version", hvpId), "2");
    EXPECT_EQ(FileRow("FileLen", hvpId), "13");
    EXPECT_EQ(ModelColumn("Version"), "2");
}

TEST_F(CModel_UpLoadTest, SlicesReplaceTheModelFileAndDroppedSlicesAreRemoved) {
    ASSERT_EQ(Upload(OneFilePackage()), 1);
    const std::string hvpId = ModelColumn("HvpFileID");
    const std::filesystem::path sliced = m_folder / "sliced";
    // The leading 1 marks a sliced package, which has no main.hvp. The thumbnail is the same as in
    // the first upload.
    PackageFiles package{1,
                         {{"main.hvps/a.hvbx", "slice a"},
                          {"main.hvps/d1/b.hvbx", "slice b"},
                          {"main.hvps/d1/c.hvbx", "slice c"},
                          {"main.bmp", "bmp bytes"}},
                         "",
                         0};
    m_prompts->queueAnswer(platform::IDYES);
    TakeMessages();
    ASSERT_EQ(Upload(WritePackage(sliced, package)), 1);
    // 4 files but 3 sent: main.bmp still matches its row, so only the slices go up.
    EXPECT_EQ(TakeMessages().back(), "模型发布包共有4个文件，共成功上载3个文件");
    EXPECT_EQ(ModelColumn("PubType"), "1");
    // Slice names are kept on the server with backslashes, although the package's paths are given
    // with "/" here.
    EXPECT_EQ(ServerColumn("select SliceName from RkSn_Model_Slice where ModelID = 'M1' and OwnerID = 'M1' "
                           "order by SliceName"),
              (std::vector<std::string>{"main.hvps\\a.hvbx", "main.hvps\\d1\\b.hvbx", "main.hvps\\d1\\c.hvbx"}));
    // A slice has two ids, one for its slice row and one for its file row. Both are noted so that
    // the next upload can be checked for reusing them.
    const std::string bFileId = ServerValue("select FileID from RkSn_Model_Slice where SliceName like '%b.hvbx'");
    const std::string bSliceId = ServerValue("select SliceID from RkSn_Model_Slice where SliceName like '%b.hvbx'");
    const std::string cFileId = ServerValue("select FileID from RkSn_Model_Slice where SliceName like '%c.hvbx'");
    EXPECT_EQ(StoredModelFile(2, bFileId), "slice b");
    EXPECT_EQ(FileRow("FileName", bFileId), "main.hvps\\d1\\b.hvbx");
    EXPECT_EQ(FileRow("FileType", bFileId), "2");
    // The whole-model file is gone from the store; its row stays.
    EXPECT_FALSE(std::filesystem::exists(StoreFile("QSN\\P1\\M1\\Model\\0\\" + hvpId + ".dat")));
    EXPECT_EQ(FileRow("FileName", hvpId), "main.hvp");

    // One slice dropped: its row and file go, the others keep their ids.
    std::filesystem::remove(sliced / "main.hvps" / "d1" / "c.hvbx");
    // The control file isn't rewritten; the missing slice is noticed from the package folder
    // alone.
    m_prompts->queueAnswer(platform::IDYES);
    ASSERT_EQ(Upload(sliced / "pubinfo.ini"), 1);
    // 2 slices and the thumbnail make 3. A removed slice doesn't count as a change in the summary,
    // though its row and file are deleted.
    EXPECT_EQ(TakeMessages().back(), "模型发布包共有3个文件，与服务器比较未发现变化 !");
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_Slice"), "2");
    EXPECT_EQ(ServerValue("select FileID from RkSn_Model_Slice where SliceName like '%b.hvbx'"), bFileId);
    EXPECT_EQ(ServerValue("select SliceID from RkSn_Model_Slice where SliceName like '%b.hvbx'"), bSliceId);
    EXPECT_FALSE(std::filesystem::exists(StoreFile("QSN\\P1\\M1\\Model\\2\\" + cFileId + ".dat")));

    // Back to one model file: every slice goes.
    m_prompts->queueAnswer(platform::IDYES);
    // The whole-model file had been deleted from the store, but its row remained, so the new file
    // goes up under the old id. Its text differs from the earlier one, hence also its CRC.
    ASSERT_EQ(Upload(OneFilePackage("hvp again")), 1);
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_Slice"), "0");
    EXPECT_FALSE(std::filesystem::exists(StoreFile("QSN\\P1\\M1\\Model\\2\\" + bFileId + ".dat")));
    EXPECT_EQ(StoredModelFile(0, hvpId), "hvp again");
    EXPECT_EQ(ModelColumn("PubType"), "0");
}

TEST_F(CModel_UpLoadTest, SubModelsGetTheirRowsAndFilesAndTheSummaryCountsThem) {
    // The control text's section is numbered 1 but its TypeCode is 3, and the files are called
    // Sub_3: a sub-model's files are found by type code, not by section number.
    PackageFiles package{0,
                         {{"main.hvp", "hvp"}, {"main.bmp", "bmp"}, {"Sub_3.hvp", "sub hvp"}, {"Sub_3.bmp", "sub bmp"}},
                         "[SubModel_1]\nPubType=0\nName=衬砌\nTypeCode=3\nUsage=支护\n",
                         1};
    ASSERT_EQ(Upload(WritePackage(m_folder / "pkg", package)), 1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"模型发布包共有4个文件，共成功上载4个文件"});
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_SubModel where ModelID = 'M1'"), "1");
    EXPECT_EQ(ServerValue("select SubModelName || '/' || TypeCode || '/' || Usage || '/' || Version "
                          "from RkSn_Model_SubModel"),
              "衬砌/3/支护/1");
    const std::string subHvp = ServerValue("select HvpFileID from RkSn_Model_SubModel");
    // A sub-model's files share the folders and the file table with the main model's; only the id
    // in the sub-model row connects them.
    EXPECT_EQ(StoredModelFile(0, subHvp), "sub hvp");
    EXPECT_EQ(FileRow("FileName", subHvp), "Sub_3.hvp");

    // The second upload finds the same sub-model row.
    m_prompts->queueAnswer(platform::IDYES);
    ASSERT_EQ(Upload(m_folder / "pkg" / "pubinfo.ini"), 1);
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_SubModel"), "1");
    // Nothing changed in the second upload, so the sub-model's version stays at 1, just as the
    // main model's does.
    EXPECT_EQ(ServerValue("select Version from RkSn_Model_SubModel"), "1");
}

TEST_F(CModel_UpLoadTest, MissingAndEmptyFilesAndFailingStepsAnswerZeroWithTheirMessages) {
    // A zero-length model file is skipped without a word.
    ASSERT_EQ(Upload(WritePackage(m_folder / "empty", {0, {{"main.hvp", ""}, {"main.bmp", "bmp"}}, "", 0})), 1);
    // The empty file is counted as part of the package but not as sent, and it gets no row. The
    // upload still succeeds, which also sets the model's version to 1.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"模型发布包共有2个文件，共成功上载1个文件"});
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_Files"), "1");

    // A missing thumbnail stops the upload before the version is raised.
    const std::filesystem::path noBmp = WritePackage(m_folder / "nobmp", {0, {{"main.hvp", "hvp"}}, "", 0});
    m_prompts->queueAnswer(platform::IDYES);
    EXPECT_EQ(Upload(noBmp), 0);
    const std::string bmpPath = (m_folder / "nobmp" / "main.bmp").string();
    const std::vector<std::string> messages = TakeMessages();
    // The first message is the overwrite question with its varying date and is left out. The rest
    // run from the cause outward: the missing file, the failed step, the failed upload.
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 1, messages.end()),
              (std::vector<std::string>{"找不到本地文件" + bmpPath + "!", "上载模型缩略图文件失败!",
                                        "上载“模型文件”到服务器时，发生错误 !"}));
    // Still the 1 of the upload before: the failure must not raise the version.
    EXPECT_EQ(ModelColumn("Version"), "1");

    // A component table the server refuses: its message, no summary, 0.
    ServerExecute("drop table RkSn_Prop");
    m_prompts->queueAnswer(platform::IDYES);
    EXPECT_EQ(Upload(OneFilePackage()), 0);
    const std::vector<std::string> failed = TakeMessages();
    // The question and one error, and no third message: a summary after a failed step would
    // suggest success.
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_NE(failed[1].find("属性定义数据"), std::string::npos) << failed[1];

    // A cancelled file question: nothing at all.
    m_prompts->queueFileName(std::nullopt);
    EXPECT_EQ(UpLoadModelFromPubFile(nullptr, ServerModel("M1")), 0);
    EXPECT_TRUE(TakeMessages().empty());
}

// Answers as the fixture's responder does and notes whether the window was
// enabled when each message box came.
class EnabledStateSink : public platform::PromptSink {
public:
    EnabledStateSink(std::shared_ptr<platform::PromptSink> next, const QWidget& window)
        : m_next(std::move(next)), m_window(window) {}
    int messageBox(const platform::MessageBoxRequest& request) override {
        // The state is noted before the request is passed on, so it is the state in which the user
        // would see the box.
        enabledAtMessages.push_back(m_window.isEnabled());
        return m_next->messageBox(request);
    }
    std::optional<std::wstring> fileDialog(const platform::FileDialogRequest& request) override {
        return m_next->fileDialog(request);
    }
    std::vector<bool> enabledAtMessages;

private:
    // Shared with the fixture, which goes on using m_prompts to queue answers and read the
    // dialogs.
    std::shared_ptr<platform::PromptSink> m_next;
    // Only a reference, so the window must outlive the sink. The test below declares it first, and
    // locals are destroyed in reverse order.
    const QWidget& m_window;
};

TEST_F(CModel_UpLoadTest, TheCallingWindowIsDisabledWhileTheUploadRuns) {
    QWidget window;
    const auto sink = std::make_shared<EnabledStateSink>(m_prompts, window);
    // Message boxes and file dialogs go through the new sink until the end of the test, while the
    // queued answers still come from m_prompts behind it.
    platform::ScopedPromptSink scope(sink);
    m_prompts->queueFileName(platform::utf8ToWide(OneFilePackage().string()));
    ASSERT_EQ(UpLoadModelFromPubFile(&window, ServerModel("M1")), 1);
    // A first upload shows one box, the summary. A list of exactly one false also proves that no
    // other box came.
    EXPECT_EQ(sink->enabledAtMessages, std::vector<bool>{false}) << "the summary comes while it is disabled";
    // The window must be usable again once the entry has returned.
    EXPECT_TRUE(window.isEnabled());
    // The file dialog belongs to the calling window, so the pointer passed in has to reach the
    // request.
    EXPECT_EQ(m_prompts->fileDialogs().at(0).owner, &window);
}

TEST_F(CModel_UpLoadTest, AnUnknownServerModelIsReported) {
    RkSn_ModelRec unknown{};
    // The record is filled in by hand and looks complete, but no row for M9 was added. The upload
    // must look at the server's row and not rely on the record.
    SetInfoText(unknown.ModelID, "M9");
    SetInfoText(unknown.ProjectId, "P1");
    m_prompts->queueFileName(platform::utf8ToWide(OneFilePackage().string()));
    EXPECT_EQ(UpLoadModelFromPubFile(nullptr, unknown), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"读入服务器“模型基本信息”错误 !"});
    // The package itself is good, so the empty table shows that the model's row is checked before
    // any file is recorded.
    EXPECT_EQ(ServerValue("select count(*) from RkSn_Model_Files"), "0");
}

}  // namespace
