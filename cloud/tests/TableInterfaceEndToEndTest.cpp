/*
 * Runs one fixed sequence of table operations three times, on a local database file, over the TCP
 * peer session and over HTTP, and compares the resulting rows byte for byte. The current database
 * type and the network layer's settings select the target, while the operations themselves stay
 * the same. Each server run gets a database of its own, so no run sees rows of another. The local
 * result is then checked against the values that were sent, which ties the other two to them as
 * well.
 */
#include "CloudDbTestSupport.h"
#include "LocalDbFixture.h"
#include "WideRecordTestSupport.h"

#include "cloud/datasets/CloudTableSet.h"
#include "cloud/session/Session.h"
#include "cloud/tables/TableApi.h"
#include "net/call/BqsServer.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "platform/os/Folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What one run of the table operations leaves: every row read back, as the
// bytes of its wide record.
using RowImages = std::vector<std::string>;

// The length is given explicitly, because the record contains zero bytes that would otherwise end
// the string early.
template <class RecW>
std::string imageOf(const RecW& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The same table operations, through the exports, on whatever database the
// current database type selects: a project with Chinese texts, 150
// components in two batches, a one-row update, an update and a delete by
// condition; then everything read back through the cache and the top-row read.
RowImages runTableOperations() {
    RowImages rows;
    RkSn_ProjectRecW project;
    const RkSnTable& projects = rkSnTableOf<RkSn_ProjectRec>();
    setWideText(projects, &project, "ItemID", u"P1");
    // The apostrophe has to be escaped on the way in; the top-row read below looks for it doubled.
    setWideText(projects, &project, "ProjectName", u"隧道项目'一");
    setWideText(projects, &project, "Notes", std::u16string(128, u'注'));
    project.CreateDate = 1600000000;
    project.LimitDate = 1700000000;
    project.ServerPort = 8090;
    // Removes whatever projects the database starts with, so each target begins from the same
    // rows.
    EXPECT_EQ(_DelRkSn_ProjectByCnd(u"1=1"), 1);
    EXPECT_EQ(_InsertOneRkSn_Project(&project), 1);

    const RkSnTable& parts = rkSnTableOf<RkSn_Model_GouJianRec>();
    std::vector<RkSn_Model_GouJianRecW> components(150);
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::vector<unsigned char> filled = filledWideRecord(parts, static_cast<int>(i) + 1);
        std::memcpy(&components[i], filled.data(), sizeof components[i]);
        // Ids run from G1000 to G1149. Being equally long, they sort as text in the same order as
        // their numbers, which the ordered load relies on.
        const std::string id = "G" + std::to_string(1000 + i);
        setWideText(parts, &components[i], "ItemID", std::u16string(id.begin(), id.end()));
        setWideText(parts, &components[i], "ModelID", u"模型1");
        // Zero everywhere, so the largest value later can only come from the update that sets 7.
        components[i].GjReflex = 0;
    }
    EXPECT_EQ(_DelRkSn_Model_GouJianByCnd(u"ModelID = '模型1'"), 1);
    EXPECT_EQ(_InsertMultRkSn_Model_GouJian(components.data(), 100), 1);
    EXPECT_EQ(_InsertMultRkSn_Model_GouJian(components.data() + 100, 50), 1);
    setWideText(parts, &components[0], "GJName", u"改名的构件");
    // Changed in memory but not listed in the update, so the stored colour must remain the one
    // inserted.
    components[0].GjColor = 65280;
    EXPECT_EQ(_UpdateOneRkSn_Model_GouJian(&components[0], u"GJName"), 1);
    EXPECT_EQ(_UpdateRkSn_Model_GouJianByCnd(u"GjReflex = 7", u"ItemID in ('G1001', 'G1002')"), 1);
    EXPECT_EQ(_DelRkSn_Model_GouJianByCnd(u"ItemID = 'G1149'"), 1);
    // The answer is the next free number: the largest GjReflex is 7 after the update, which gives
    // 8.
    EXPECT_EQ(_GetOneMaxID(u"RkSn_Model_GouJian", u"GjReflex"), 8);

    int32_t count = 0;
    int32_t error = -1;
    // 150 components were inserted and G1149 was deleted, which leaves 149.
    EXPECT_EQ(_LoadRkSn_Model_GouJianByCnd(u"ModelID = '模型1' order by ItemID", &count, nullptr, &error), 149);
    EXPECT_EQ(error, 0);
    for (int32_t i = 0; i < count; ++i) {
        RkSn_Model_GouJianRecW row;
        EXPECT_EQ(_GetRkSn_Model_GouJianByIdx(i, &row), 1);
        rows.push_back(imageOf(row));
    }
    RkSn_ProjectRecW top;
    EXPECT_EQ(_GetTopRkSn_ProjectByCnd(u"ProjectName = '隧道项目''一'", &top, nullptr, &error), 1);
    // The project goes last, after the components; the test finds it with back().
    rows.push_back(imageOf(top));
    return rows;
}

class TableInterfaceEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = makeTempFolder();
        m_sink = std::make_unique<platform::ScopedPromptSink>(std::make_shared<platform::ScriptedPromptResponder>());
    }
    // Also cleans up after a test that stopped early: network layer, database type and row cache
    // are process-wide and would carry over to the next test.
    void TearDown() override {
        netcalltest::ResetNetCallLayer();
        _SetCurDbType(0);
        g_tableApiCache.FreeAll();
        m_sink.reset();
        std::error_code ignored;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::filesystem::path m_folder;
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
};

TEST_F(TableInterfaceEndToEnd, TheLocalDatabaseAndBothServerTransportsKeepTheSameRows) {
    const std::filesystem::path package = m_folder / "main.db";
    std::filesystem::copy_file(platform::programFolder() / "Template" / "RkStratahub.db", package);
    const std::u16string path = platform::wideToUtf16(platform::utf8ToWide(package.string()));
    _SetCurDbType(1);
    ASSERT_EQ(_OpenLocalDB(path.c_str()), 1);
    const RowImages local = runTableOperations();
    EXPECT_EQ(_CloseLocalDB(path.c_str()), 1);
    // 149 components and one project.
    ASSERT_EQ(local.size(), 150u);

    _SetCurDbType(0);
    RowImages overTcp;
    {
        // The engine is declared before the session that uses it and so is destroyed after it.
        const std::unique_ptr<netcalltest::PeerSqlEngine> server = MakeCloudServerEngine(m_folder / "tcp.db3");
        netcalltest::NetCallPeerSession session(m_folder / "tcp", *server);
        ASSERT_TRUE(session.Start());
        overTcp = runTableOperations();
    }
    RowImages overHttp;
    {
        const std::unique_ptr<netcalltest::PeerSqlEngine> server = MakeCloudServerEngine(m_folder / "http.db3");
        webrelaytest::LoopbackHttpServer web;
        // The responder refers to the engine, which outlives the web server because it is declared
        // first.
        web.SetResponder([&server](const webrelaytest::RecordedRequest& request) {
            return netcalltest::AnswerHttpDatabaseRequest(*server, request);
        });
        netcalltest::PrepareNetCallLayer(m_folder / "http", "WEB_IIS");
        // The port is known only once the loopback server exists, so the connection is pointed at
        // it after the layer has been prepared.
        CBqsServer::SetConinfo("127.0.0.1", web.Port());
        overHttp = runTableOperations();
        // Makes sure the rows really travelled over HTTP and not by another route.
        EXPECT_FALSE(web.Requests().empty());
        // Done inside the block, while the web server the layer was using still exists.
        netcalltest::ResetNetCallLayer();
    }
    EXPECT_EQ(overTcp, local);
    EXPECT_EQ(overHttp, local);

    // The rows hold what was sent, Chinese texts included.
    RkSn_Model_GouJianRecW first;
    // The load was ordered by id, so the first image is G1000, the component that was renamed.
    std::memcpy(&first, local[0].data(), sizeof first);
    RkSn_Model_GouJianRecW filled;
    // Fills a record with the same number, 1, as the first component had, to get back the values
    // from before the changes.
    std::memcpy(&filled, filledWideRecord(rkSnTableOf<RkSn_Model_GouJianRec>(), 1).data(), sizeof filled);
    EXPECT_EQ(std::u16string(first.GJName), u"改名的构件");
    EXPECT_EQ(first.GjColor, filled.GjColor) << "only GJName was set";
    EXPECT_EQ(std::u16string(first.ConsUniCode), std::u16string(filled.ConsUniCode));
    EXPECT_EQ(std::u16string(first.ModelID), u"模型1");
    RkSn_ProjectRecW project;
    std::memcpy(&project, local.back().data(), sizeof project);
    EXPECT_EQ(std::u16string(project.ProjectName), u"隧道项目'一");
    EXPECT_EQ(std::u16string(project.Notes), std::u16string(128, u'注'));
    EXPECT_EQ(project.LimitDate, 1700000000);
}

}  // namespace
