/*
 * Drives the publish dialog from its fields to the files it leaves behind, in a temporary folder.
 * A test puts boxes and a classification in place, opens the dialog with openDialog, runs
 * publish() and then looks at the messages, the publish folder and the recorded library calls.
 * Most tests load the stub library; the last one loads Sitevault and reads main.db back through
 * SQLite. A finished publish makes the dialog delete itself, while a refused or stopped one leaves
 * it open, so mDialog tells the two apart.
 */
#include "viewer/publish/CModelPublishDlg.h"

#include "PublishTestSupport.h"

#include "viewer/common/tests/ViewerDocumentTest.h"
#include "viewer/publish/CloudPublishBinding.h"

#include "database/HvDbDatahttp.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/UiApplication.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>

#include <sqlite3.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

// Two classes with one entity item each, the second class nested in the first: 2 class rows and 2
// component rows, the 4 records named in the finish message.
constexpr wchar_t kPublishProjectXml[] = LR"(<?xml version="1.0" encoding="utf-8"?><Project>
  <Item ID="1" Name="隧道" Type="Node" TypeCode="3">
    <Item ID="G-1" Type="Entity" ParentID="1"/>
    <Item ID="2" Name="衬砌" Type="Node" TypeCode="4"><Item ID="G-2" Type="Entity" ParentID="2"/></Item>
  </Item></Project>)";

// The first column of the first row that `sql` selects from the SQLite
// database `file`, as text; "<error>" when it cannot be read.
std::string sqliteScalar(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value = "<error>";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // The text belongs to the statement, so it is copied into value before the finalize.
            // An SQL NULL comes back as a null pointer and is returned as "", apart from
            // "<error>".
            const unsigned char* text = sqlite3_column_text(statement, 0);
            value = text ? reinterpret_cast<const char*>(text) : "";
        }
        // Finalizing comes before closing, because SQLite refuses to close a connection that still
        // has statements. Both calls accept null, which covers a failed prepare or open.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// The entity index and the publish binding belong to the process, so both are reset before and
// after each test; otherwise entities or a library from one test would show up in the next.
class ModelPublishDlgTest : public ViewerDocumentTest {
protected:
    void SetUp() override {
        ViewerDocumentTest::SetUp();
        // Qt needs the application object before the first widget is made.
        ASSERT_TRUE(platform::ui::ensureApplication());
        EntityGuidIndex::Instance().ClearGuidMap();
        CloudPublishBinding::ResetInstance();
        CloudPublishBinding::SetLibraryFile(StubVaultFile());
        mPublishFolder = mFolder / "publish";
        fs::create_directories(mPublishFolder);
        mDocument = mFolder / "工程.hvp";
        mClasses = std::make_unique<CClassView>();
    }
    void TearDown() override {
        // Does nothing when the dialog has already deleted itself, as the QPointer is null then.
        // The dialog goes before the class view because it was handed a plain pointer to it.
        delete mDialog.data();
        mClasses.reset();
        CloudPublishBinding::ResetInstance();
        CloudPublishBinding::SetLibraryFile(StubVaultFile());
        EntityGuidIndex::Instance().ClearGuidMap();
        ViewerDocumentTest::TearDown();
    }

    // Two classified entities and the classification that holds them.
    void classifyEntities() {
        for (const wchar_t* guid : {L"G-1", L"G-2"}) {
            const DbObjectId id = addTestBox();
            ASSERT_TRUE(SetEntityXDataText(id, L"ID", guid));
            std::wstring registered = guid;
            // The publish finds an entity by looking up the item's ID in this index, so the ID
            // stored on the entity is not enough.
            EntityGuidIndex::Instance().RegisterEntity(id, registered);
        }
        mClasses->LoadProjectXmlText(kPublishProjectXml);
    }

    // A shown dialog with the fields given, on the test's classification.
    CModelPublishDlg& openDialog(const std::wstring& name, const std::wstring& location, int type = 0,
                                 bool withClasses = true) {
        // A null class view stands for a publish without classification.
        mDialog = new CModelPublishDlg(withClasses ? mClasses.get() : nullptr, mFolder / "Config.ini",
                                       TextOfPath(mDocument));
        mDialog->show();
        mDialog->setItemText(CModelPublishDlg::kNameId, QString::fromStdWString(name));
        mDialog->setItemText(CModelPublishDlg::kLocationId, QString::fromStdWString(location));
        // Index 0 publishes a single model file and index 1 slices; the same number ends up as
        // MainPubType in pubinfo.ini.
        qobject_cast<QComboBox*>(mDialog->item(CModelPublishDlg::kTypeId))->setCurrentIndex(type);
        return *mDialog;
    }

    // Runs the publish and lets a closed dialog delete itself.
    void publish() {
        mDialog->OnPublish();
        // No event loop runs in a test, so a deletion the dialog has posted for itself would stay
        // pending and mDialog would not become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::wstring location() const { return TextOfPath(mPublishFolder); }

    TestFolder mFolder;
    fs::path mPublishFolder;
    fs::path mDocument;
    std::unique_ptr<CClassView> mClasses;
    // Becomes null when the dialog is destroyed, which is how the tests see that it closed.
    QPointer<CModelPublishDlg> mDialog;
    PromptRecorder mPrompts;
};

}  // namespace

TEST_F(ModelPublishDlgTest, FieldsAreCheckedBeforeAnythingIsWritten) {
    classifyEntities();
    // Each case breaks one condition and leaves the fields checked before it valid. A location
    // that does not exist gets the same message as an empty one.
    const struct {
        std::wstring name, location;
        bool withClasses;
        std::wstring message;
    } cases[] = {{L"", location(), true, L"请填写模型名称。"},
                 {L"m", L"", true, L"请选择模型发布位置。"},
                 {L"m", location() + L"/missing", true, L"请选择模型发布位置。"},
                 {L"m", location(), false, L"没有分类信息。"}};
    for (const auto& c : cases) {
        // The check below wants exactly one message, so those of the previous case must go.
        mPrompts.responder->clear();
        openDialog(c.name, c.location, 0, c.withClasses);
        publish();
        EXPECT_THAT(mPrompts.texts(), ElementsAre(c.message));
        EXPECT_EQ(mPrompts.responder->messageBoxes().front().caption, L"警告");
        EXPECT_FALSE(mDialog.isNull()) << "the dialog stays open for another try";
        EXPECT_TRUE(fs::is_empty(mPublishFolder));
        // A refused dialog does not delete itself, and the next openDialog overwrites the pointer.
        delete mDialog.data();
    }
}

TEST_F(ModelPublishDlgTest, SingleFilePublishFillsTheFolder) {
    classifyEntities();
    StubVaultAccess vault;
    openDialog(L"工程", location());
    publish();

    const auto texts = mPrompts.texts();
    ASSERT_EQ(texts.size(), 1u);
    // The 4 records are the two class rows and two component rows of the project XML.
    EXPECT_THAT(texts[0], StartsWith(L"发布完成。\n写数据库（4条记录）花费时间："));
    EXPECT_TRUE(mDialog.isNull()) << "a finished publish closes the dialog";
    EXPECT_TRUE(fs::exists(mPublishFolder / "main.db"));
    EXPECT_TRUE(fs::exists(mPublishFolder / "main.hvp"));
    // Nothing in the test creates this file, so its presence shows that the publish saved the
    // drawing.
    EXPECT_TRUE(fs::exists(mDocument));
    EXPECT_EQ(platform::iniGetInt(L"Ctrl", L"MainPubType", -1, mPublishFolder / "pubinfo.ini"), 0);
    EXPECT_EQ(platform::iniGetString(L"AppFilePath", L"EXPORT", L"", mFolder / "Config.ini"),
              GetFolderPart(location()));

    // The local database is opened on main.db around the rows and closed after.
    const auto functions = vault.functions();
    ASSERT_FALSE(functions.empty());
    // The database type is chosen before the open, and the close comes last, so every row call
    // falls between open and close.
    EXPECT_EQ(functions.front(), "_SetCurDbType");
    EXPECT_EQ(functions[1], "_OpenLocalDB");
    EXPECT_EQ(functions.back(), "_CloseLocalDB");
    EXPECT_EQ(vault.callsOf("_OpenLocalDB")[0].text, vault.callsOf("_CloseLocalDB")[0].text);
    // Both rows fit in one batch, so the first insert call carries them all; at() throws if there
    // was no insert.
    EXPECT_EQ(vault.callsOf("_InsertMultRkSn_Model_GouJianClass").at(0).count, 2);
    EXPECT_EQ(vault.callsOf("_InsertMultRkSn_Model_GouJian").at(0).count, 2);
    // The stored project XML of the drawing is the one published.
    EXPECT_FALSE(ReadXrecordText(L"RkStratahub", L"Construct").empty());
}

TEST_F(ModelPublishDlgTest, SlicedPublishWritesSlicesInsteadOfTheModelFile) {
    classifyEntities();
    addTestBox();  // in no class: not sliced
    StubVaultAccess vault;
    openDialog(L"工程", location(), 1);
    publish();
    EXPECT_TRUE(mDialog.isNull());
    EXPECT_EQ(platform::iniGetInt(L"Ctrl", L"MainPubType", -1, mPublishFolder / "pubinfo.ini"), 1);
    EXPECT_TRUE(fs::is_directory(mPublishFolder / "main.hvps"));
    EXPECT_FALSE(fs::exists(mPublishFolder / "main.hvp"));
    // The slices hold the classified entities only.
    HvDbDatahttp reader;
    reader.SetOperDatabase(testWorkingDatabase());
    for (const char* slice : {"RkHc_hvb_0.hvbx", "RkHc_hvb_1.hvbx"})
        EXPECT_EQ(reader.ReadEntity(TextOfPath(mPublishFolder / "main.hvps" / slice).c_str()), Vand::eOk) << slice;
    // The reader keeps adding, so the length after both slices is the sum of their entities.
    EXPECT_EQ(reader.length(), 2);
    // The entities read belong to the test, not to the reader or the database.
    for (int32_t i = 0; i < reader.length(); ++i) delete reader[i];
    // Three boxes are in the drawing but only two are classified; a slice numbered 2 would mean
    // the third had been taken along.
    EXPECT_FALSE(fs::exists(mPublishFolder / "main.hvps" / "RkHc_hvb_2.hvbx"));
}

TEST_F(ModelPublishDlgTest, NoEntitiesEndsBeforeTheModelFile) {
    // The XML names G-1 and G-2, but no box is added, so no item finds an entity.
    mClasses->LoadProjectXmlText(kPublishProjectXml);
    StubVaultAccess vault;
    openDialog(L"工程", location());
    publish();
    EXPECT_THAT(mPrompts.texts(), ElementsAre(L"没有可以生成缩略图的实体。"));
    // The files present show the order of the publish: the database and the settings come before
    // the thumbnail, and the model file only after it.
    EXPECT_TRUE(fs::exists(mPublishFolder / "main.db"));
    EXPECT_TRUE(fs::exists(mPublishFolder / "pubinfo.ini"));
    EXPECT_FALSE(fs::exists(mPublishFolder / "main.hvp"));
    EXPECT_FALSE(fs::exists(mPublishFolder / "main.bmp"));
}

TEST_F(ModelPublishDlgTest, AMissingTemplateStopsThePublish) {
    classifyEntities();
    // A program folder with no templates, then one with the database only.
    const fs::path partial = mFolder / "partial";
    fs::create_directories(partial / "Template");
    // With only the database template in place the first copy succeeds, so the publish gets as far
    // as writing rows and stops at the settings.
    fs::copy_file(platform::programFolder() / "Template" / "RkStratahub.db", partial / "Template" / "RkStratahub.db");
    const struct {
        fs::path programFolder;
        std::wstring message;
        bool rowsWritten;
    } cases[] = {{mFolder / "empty", L"复制模板数据库到", false}, {partial, L"复制发布设置到", true}};
    for (const auto& c : cases) {
        mPrompts.responder->clear();
        StubVaultAccess vault;
        CModelPublishDlg& dialog = openDialog(L"工程", location());
        // Set after the dialog is opened and before the publish, which takes its templates from
        // this folder.
        dialog.m_programFolder = c.programFolder;
        publish();
        const auto texts = mPrompts.texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_THAT(texts[0], StartsWith(c.message));
        EXPECT_FALSE(mDialog.isNull());
        // Library calls are expected only in the second case; without the database template the
        // publish stops before it reaches the library.
        EXPECT_EQ(vault.state().calls.empty(), !c.rowsWritten);
        EXPECT_FALSE(fs::exists(mPublishFolder / "main.bmp"));
        EXPECT_FALSE(fs::exists(mPublishFolder / "main.hvp"));
        delete mDialog.data();
    }
}

TEST_F(ModelPublishDlgTest, RowsReachTheTemplateDatabaseThroughTheCloudLibrary) {
    // Takes effect because SetUp has dropped the binding: the path is read when Instance() makes
    // the next one, during the publish.
    CloudPublishBinding::SetLibraryFile(StubVaultFile().parent_path() / "Sitevault.so");
    classifyEntities();
    // Only G-2 gets a property document, with one attribute, so RkSn_Prop must end up with the
    // single row G-2:4.
    ASSERT_TRUE(SetEntityXDataText(EntityGuidIndex::Instance().FindEntity(L"G-2"), L"ExAttribute",
                                   LR"(<E ID="G-2"><G CUN="力学"><P 长度="4"/></G></E>)"));
    openDialog(L"工程", location());
    publish();
    // Only the last message is checked here, so earlier ones would not fail the test.
    EXPECT_THAT(mPrompts.texts().back(), StartsWith(L"发布完成。"));
    const fs::path database = mPublishFolder / "main.db";
    // The XML writes the class ids as 1 and 2, the rows carry them padded as 0001 and 0002, also
    // as ParentClassID and in the component rows. The inner select sorts the ids first so that
    // group_concat joins them in a known order.
    const struct {
        std::string sql, value;
    } cases[] = {{"select count(*) from RkSn_Model_GouJianClass", "2"},
                 {"select group_concat(ClassID) from (select ClassID from RkSn_Model_GouJianClass order by ClassID)",
                  "0001,0002"},
                 {"select ParentClassID from RkSn_Model_GouJianClass where ClassID = '0002'", "0001"},
                 {"select count(*) from RkSn_Model_GouJian", "2"},
                 {"select ClassID from RkSn_Model_GouJian where GouJianID = 'G-2'", "0002"},
                 {"select count(*) from RkSn_Model_GouJian where ModelID = '' and length(ItemID) = 38", "2"},
                 {"select EntID || ':' || PropValue from RkSn_Prop", "G-2:4"}};
    for (const auto& c : cases) EXPECT_EQ(sqliteScalar(database, c.sql), c.value) << c.sql;
}
