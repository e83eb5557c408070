/*
 * Runs CModelDataMgr against a SQLite file on disk and a second database that plays the server,
 * and then drives its file id check and progress window. For synchronisation, a test sets the
 * version row on both sides, installs an agent module in the library folder, calls SyncDatabase
 * and reads the file back through SQLite directly. The recorder agent logs its arguments and
 * returns a scripted result; one test runs the agent that does the real schema work. The server's
 * version may reach the local file only after the agent has succeeded.
 */
#include "CloudDbTestSupport.h"

#include "cloud/schema/RkSnSchema.h"
#include "cloud/session/CDlgProgress.h"
#include "cloud/session/ModelDataMgr.h"
#include "cloud/session/Session.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/UiApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>

namespace {

// Runs SQL on a SQLite file outside the layers; the first column of the
// last row of a query as text.
std::string sqliteText(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // sqlite3_prepare_v2 compiles just the first statement of the text, so callers pass one
        // statement per call.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                // An SQL null comes back as a null pointer and is stored as an empty text.
                value = text ? reinterpret_cast<const char*>(text) : "";
            }
        }
        // Finalizing a null statement does nothing, so this also holds when the preparation
        // failed.
        sqlite3_finalize(statement);
    }
    // A failed sqlite3_open can still leave a handle behind, so the close runs on both paths.
    sqlite3_close(db);
    return value;
}

void setEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

// m_engine is the server's database and m_db the local file. The server name and module folder are
// globals, so TearDown puts them back before the next test.
class SyncDatabaseTest : public CloudPeerFixture {
protected:
    void SetUp() override {
        CloudPeerFixture::SetUp();
        m_prompts = std::make_shared<platform::ScriptedPromptResponder>();
        m_promptSink = std::make_unique<platform::ScopedPromptSink>(m_prompts);
        m_savedModuleFolder = g_strModuleFolder;
        std::filesystem::create_directories(m_folder / "lib");
        g_strModuleFolder = (m_folder / "lib" / "").string();
        // SyncDatabase does nothing while the server name is empty, so the tests need one even
        // though no such host is contacted by the recorder.
        g_strServerName = "srv";
        g_nServerPort = 9100;
        m_db = m_folder / "main.db";
        m_ini = m_folder / "Qsn_SyncDb.ini";
        ASSERT_TRUE(createRkSnDatabase(m_db.string()));
        writeTestFile(m_ini, "[Sync]\n");
        // The recorder writes its arguments to the file named here and answers with the result
        // below.
        setEnvironment("STRATA_SYNCAGENT_LOG", (m_folder / "agent.log").string());
        setEnvironment("STRATA_SYNCAGENT_RESULT", "1");
    }
    void TearDown() override {
        unsetenv("STRATA_SYNCAGENT_LOG");
        unsetenv("STRATA_SYNCAGENT_RESULT");
        g_strModuleFolder = m_savedModuleFolder;
        g_strServerName.clear();
        g_nServerPort = 0;
        m_promptSink.reset();
        CloudPeerFixture::TearDown();
    }

    // Places a module of the build folder as the synchronisation client.
    void InstallAgent(const std::string& module) {
        // The copy takes the file name the manager looks for, so recorder and real agent are
        // interchangeable. Overwriting lets a test replace one by the other.
        std::filesystem::copy_file(platform::programFolder() / (module + platform::kModuleSuffix),
                                   m_folder / "lib" / CModelDataMgr::SyncAgentFileName(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Leaves exactly one version row on the server. A negative answer from Execute is a failure.
    void SetServerVersion(const char* version) {
        ASSERT_GE(m_engine->Execute("delete from RkSn_DbVersion; insert into RkSn_DbVersion(ItemID, DbVersion) "
                                    "values('{SERVER}', " + std::string(version) + ")"),
                  0);
    }
    // A null version leaves the table empty, the state of a local file that has no version yet.
    void SetLocalVersion(const char* version) {
        sqliteText(m_db, "delete from RkSn_DbVersion");
        if (version) {
            sqliteText(m_db, "insert into RkSn_DbVersion(ItemID, DbVersion) values('{LOCAL}', " +
                                 std::string(version) + ")");
        }
    }
    std::string AgentLog() const {
        // No log file means the agent was never called, which the tests see as an empty text.
        return std::filesystem::exists(m_folder / "agent.log") ? readTestFile(m_folder / "agent.log") : "";
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& box : m_prompts->messageBoxes()) texts.push_back(platform::wideToGbk(box.text));
        return texts;
    }

    std::shared_ptr<platform::ScriptedPromptResponder> m_prompts;
    std::unique_ptr<platform::ScopedPromptSink> m_promptSink;
    std::string m_savedModuleFolder;
    std::filesystem::path m_db;
    std::filesystem::path m_ini;
    CModelDataMgr m_mgr;
};

// The difference counts in both directions. 2.0 and 2.00005 are 0.00005 apart and stay as they
// are; 2.0002 is 0.0002 away and is fetched, and so is the older 1.9998. A local file without a
// version row is synchronised as well.
TEST_F(SyncDatabaseTest, VersionsFurtherApartThanATenThousandthAreSynchronised) {
    InstallAgent("SyncagentRecorder");
    struct Case {
        const char* local;
        const char* server;
        bool synchronised;
    } cases[] = {
        {nullptr, "1.0", true}, {"2.0", "2.00005", false}, {"2.0", "2.0002", true}, {"2.0", "1.9998", true},
    };
    for (const Case& c : cases) {
        // The log has to go before each row, because its content is what tells whether the agent
        // ran.
        std::filesystem::remove(m_folder / "agent.log");
        SetServerVersion(c.server);
        SetLocalVersion(c.local);
        EXPECT_EQ(m_mgr.NeedsSync(m_db.string(), m_ini.string()), c.synchronised ? 1 : 0) << c.server;
        // The answer is 1 both after a synchronisation and when none was needed.
        ASSERT_EQ(m_mgr.SyncDatabase(m_db.string(), m_ini.string()), 1) << c.server;
        EXPECT_EQ(!AgentLog().empty(), c.synchronised) << c.server;
        // Compared as numbers, since the database may write a value differently from the table.
        // The null local version is never converted: its row is synchronised and takes the
        // server's.
        EXPECT_EQ(std::stod(sqliteText(m_db, "select DbVersion from RkSn_DbVersion")),
                  std::stod(c.synchronised ? c.server : c.local))
            << c.server;
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SyncDatabaseTest, TheAgentGetsFiveArgumentsAndTheServersRowIsCopied) {
    InstallAgent("SyncagentRecorder");
    SetServerVersion("3.5");
    SetLocalVersion("1.0");
    ASSERT_EQ(m_mgr.SyncDatabase(m_db.string(), m_ini.string()), 1);
    // The order is settings file, database file, the fixed name, server and port, joined by the
    // recorder with bars.
    EXPECT_EQ(AgentLog(), m_ini.string() + "|" + m_db.string() + "|Stratahub|srv|9100\n");
    EXPECT_EQ(sqliteText(m_db, "select count(*) from RkSn_DbVersion"), "1");
    EXPECT_EQ(sqliteText(m_db, "select DbVersion from RkSn_DbVersion"), "3.5");
    const std::string itemId = sqliteText(m_db, "select ItemID from RkSn_DbVersion");
    // 38 is the length of a GUID in braces: 32 digits, 4 hyphens and 2 braces. The copied row gets
    // an id of its own, not the server's.
    EXPECT_EQ(itemId.size(), 38u);
    EXPECT_NE(itemId, "{SERVER}");
}

TEST_F(SyncDatabaseTest, AFailingOrMissingAgentIsAFailureAndNoVersionIsCopied) {
    SetServerVersion("3.5");
    SetLocalVersion("1.0");
    // Nothing is installed yet, so only the general message appears. With an agent that answers 0,
    // a message about the call comes before it.
    EXPECT_EQ(m_mgr.SyncDatabase(m_db.string(), m_ini.string()), 0) << "no agent";
    EXPECT_EQ(Messages(), std::vector<std::string>{"同步数据库失败！"});

    m_prompts->clear();
    InstallAgent("SyncagentRecorder");
    setEnvironment("STRATA_SYNCAGENT_RESULT", "0");
    EXPECT_EQ(m_mgr.SyncDatabase(m_db.string(), m_ini.string()), 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"SyncDBServerToLoacal dll调用失败!", "同步数据库失败！"}));
    // The old version must stay. If 3.5 were copied after a failure, the next comparison would
    // find both sides equal and skip the synchronisation.
    EXPECT_EQ(sqliteText(m_db, "select DbVersion from RkSn_DbVersion"), "1.0");
}

TEST_F(SyncDatabaseTest, NothingHappensWithoutServerOrFiles) {
    InstallAgent("SyncagentRecorder");
    SetServerVersion("3.5");
    SetLocalVersion("1.0");
    // Each row takes away one precondition. The call then answers 1 without running the agent or
    // touching the version.
    struct Case {
        const char* name;
        std::string server;
        std::string db;
        std::string ini;
    } cases[] = {
        {"no server", "", m_db.string(), m_ini.string()},
        {"no database file", "srv", (m_folder / "none.db").string(), m_ini.string()},
        {"no settings file", "srv", m_db.string(), (m_folder / "none.ini").string()},
    };
    for (const Case& c : cases) {
        g_strServerName = c.server;
        EXPECT_EQ(m_mgr.SyncDatabase(c.db, c.ini), 1) << c.name;
    }
    EXPECT_EQ(AgentLog(), "");
    EXPECT_EQ(sqliteText(m_db, "select DbVersion from RkSn_DbVersion"), "1.0");
    // Opening a missing path with SQLite would create the file, so this shows that the check comes
    // before any opening.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "none.db"));
}

TEST_F(SyncDatabaseTest, TheShippedAgentAddsMissingTablesAndColumns) {
    InstallAgent("Syncagent");
    SetServerVersion("2.0");
    // With the file gone, the next statement creates a new one holding a single old table of two
    // columns.
    std::filesystem::remove(m_db);
    sqliteText(m_db, "create table RkSn_DbVersion(ItemID VARCHAR(50) NOT NULL PRIMARY KEY, DbVersion FLOAT)");
    sqliteText(m_db, "insert into RkSn_DbVersion values('{OLD}', 1.0)");
    ASSERT_EQ(m_mgr.SyncDatabase(m_db.string(), m_ini.string()), 1);
    EXPECT_TRUE(Messages().empty());
    // The local file is expected to hold one table fewer than the schema counts.
    EXPECT_EQ(sqliteText(m_db, "select count(*) from sqlite_master where type='table' and name like 'RkSn_%'"),
              std::to_string(kRkSnTableCount - 1));
    EXPECT_EQ(sqliteText(m_db, "select count(*) from pragma_table_info('RkSn_DbVersion')"), "4");
    EXPECT_EQ(sqliteText(m_db, "select DbVersion from RkSn_DbVersion"), "2.0");

    // A file that is no database is refused and left as it was.
    writeTestFile(m_folder / "bad.db", "not a database, just text");
    EXPECT_EQ(m_mgr.CallSyncAgent(m_ini.string(), (m_folder / "bad.db").string(), "Stratahub"), 0);
    EXPECT_EQ(readTestFile(m_folder / "bad.db"), "not a database, just text");
    // The folder does not exist, so no database file can be created in it.
    EXPECT_EQ(m_mgr.CallSyncAgent(m_ini.string(), (m_folder / "none" / "x.db").string(), "Stratahub"), 0);
}

TEST(ModelDataMgrTest, FileIdsCompareExactlyWithTheStoredRow) {
    TestFolder folder;
    writeTestFile(folder / "a.dat", "123456789");
    CModelDataMgr mgr;
    RkSn_Model_FilesRec row{};
    std::string crc;
    std::snprintf(row.FileCrcCode, sizeof row.FileCrcCode, "%s", "cbf43926");
    EXPECT_EQ(mgr.IsSameFileCrc((folder / "a.dat").string(), row, crc), 1);
    EXPECT_EQ(crc, "cbf43926");
    // The same digits in upper case do not match: the comparison is by exact text.
    std::snprintf(row.FileCrcCode, sizeof row.FileCrcCode, "%s", "CBF43926");
    EXPECT_EQ(mgr.IsSameFileCrc((folder / "a.dat").string(), row, crc), 0);
    // Now both ids are empty, the row's and that of the missing file. A plain comparison of texts
    // would call them equal, so this case needs its own check.
    row.FileCrcCode[0] = '\0';
    EXPECT_EQ(mgr.IsSameFileCrc((folder / "missing.dat").string(), row, crc), 0) << "no id is no match";
    EXPECT_EQ(mgr.GetFileCrcText(""), "");
}

// An event that records that it was handled.
class FlagObject : public QObject {
public:
    bool handled = false;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            handled = true;
            return true;
        }
        return QObject::event(e);
    }
};

// Reads the widgets straight from the manager's window. Lower and Bar use the window pointer
// unchecked, so they may be called only between ShowProgress(1) and ShowProgress(0).
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
    }
    QString Lower() const { return m_mgr.m_pProgressDlg->itemText(CDlgProgress::kMessageTextId); }
    QProgressBar* Bar() const {
        return qobject_cast<QProgressBar*>(m_mgr.m_pProgressDlg->item(CDlgProgress::kProgressBarId));
    }
    CModelDataMgr m_mgr;
};

TEST_F(ProgressTest, StepsShowTheirNumberAndMoveTheBar) {
    m_mgr.ProgressStep("x", 10, 0);  // no window yet: nothing
    m_mgr.ShowProgress(1);
    ASSERT_NE(m_mgr.m_pProgressDlg, nullptr);
    EXPECT_TRUE(m_mgr.m_pProgressDlg->IsWindowShown());
    EXPECT_EQ(m_mgr.m_pProgressDlg->templateId(), 131);
    EXPECT_EQ(m_mgr.m_pProgressDlg->windowTitle(), "");

    // The third argument counts from 0 but is shown from 1, which is why the bar starts at 1:
    // index 0 of 10 gives "1/10", index 4 gives "5/10" and the value 5.
    m_mgr.ProgressStep("x", 10, 0);
    EXPECT_EQ(Bar()->minimum(), 1);
    EXPECT_EQ(Bar()->maximum(), 10);
    EXPECT_EQ(Bar()->value(), 1);
    EXPECT_EQ(Lower(), "x 1/10");
    m_mgr.ProgressStep("正在上载", 10, 4);
    EXPECT_EQ(Lower(), QString::fromStdWString(L"正在上载 5/10"));
    EXPECT_EQ(Bar()->value(), 5);
    m_mgr.ProgressStep("y", 0, 7);
    EXPECT_EQ(Lower(), QString::fromStdWString(L"正在上载 5/10")) << "a total of 0 changes nothing";

    m_mgr.SetProgressTitle("标题");
    EXPECT_EQ(m_mgr.m_pProgressDlg->itemText(CDlgProgress::kTitleTextId), QString::fromStdWString(L"标题"));

    // Past 16 bits the bar does not wrap.
    m_mgr.ProgressStep("s", 100000, 0);
    // The last index, 99999, gives the value 100000 and so fills the bar.
    m_mgr.ProgressStep("s", 100000, 99999);
    EXPECT_EQ(Bar()->maximum(), 100000);
    EXPECT_EQ(Bar()->value(), 100000);

    m_mgr.ShowProgress(0);
    // Hiding the progress also releases the window; the pointer is null again, as before the first
    // ShowProgress.
    EXPECT_EQ(m_mgr.m_pProgressDlg, nullptr);
}

TEST_F(ProgressTest, AClosedWindowComesBackAndWaitingEventsAreHandledFirst) {
    m_mgr.ShowProgress(1);
    // Closing only hides the window. The manager keeps it, and the next step has to bring it back.
    m_mgr.m_pProgressDlg->close();
    ASSERT_FALSE(m_mgr.m_pProgressDlg->IsWindowShown());
    FlagObject target;
    // Qt takes ownership of a posted event, so it must come from the heap. It is delivered only
    // when events are processed, so a set flag proves that ProgressStep does that.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    m_mgr.ProgressStep("x", 5, 4);
    EXPECT_TRUE(target.handled);
    EXPECT_TRUE(m_mgr.m_pProgressDlg->IsWindowShown());
    EXPECT_EQ(Bar()->value(), 5);
    EXPECT_EQ(Lower(), "x 5/5");

    // With this switch off, ShowProgress ignores the request to take the window down.
    m_mgr.m_bShowProgress = 0;
    m_mgr.ShowProgress(0);
    EXPECT_NE(m_mgr.m_pProgressDlg, nullptr) << "progress switched off leaves the window alone";
    m_mgr.m_bShowProgress = 1;
}

}  // namespace
