// Database operations and the user-type query over HTTP: request bytes,
// reply headers turned into reply fields, result files.
#include "net/http/Webrelay.h"
#include "net/http/tests/WebrelayTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using webrelaytest::Gzip;
using webrelaytest::ScriptedReply;

// Follows a gzipped result from the statement to the file. The statement goes in as GBK and must
// arrive as UTF-8: D6 D0 CE C4 becomes E4 B8 AD E6 96 87, while its quotes and backslash are
// escaped for JSON.
TEST_F(WebrelayTest, CompressedDatabaseOperationKeepsTheGzipBodyInTheResultFile) {
    LoginWithToken("tok-9");
    const std::string rows = "<NewDataSet><Table><a>1</a></Table></NewDataSet>";
    const std::string gzipped = Gzip(rows);
    m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS", "OpResult: 17", "Content-Encoding: gzip"}, gzipped});

    // A statement with Chinese text ("中文" in GBK) and characters JSON escapes.
    const std::string sql = "select '\xD6\xD0\xCE\xC4' as \"a\\b\"";
    const std::string resultFile = TempPath("nested/deeper/TempClient_1.txt");
    Message reply;
    ASSERT_EQ(Database(200, sql, resultFile, reply.msg, 1), 0);

    const auto requests = m_server.Requests();
    // LoginWithToken has already sent the login as request 0, so the database operation is request
    // 1.
    ASSERT_EQ(requests.size(), 2u);
    const auto& request = requests[1];
    EXPECT_EQ(request.requestLine, "POST /api/RkDbOp/FillStream HTTP/1.1");
    // Header lines are compared as they were sent, down to the missing space after "Accept:".
    EXPECT_EQ(HeadersAmong(request, {"Accept", "Content-Type", "charsets", "Authorization", "Accept-Encoding"}),
              (std::vector<std::string>{"Accept:Agent-007", "Content-Type: application/json", "charsets: utf-8",
                                        "Authorization: Bearer tok-9", "Accept-Encoding: gzip,deflate"}));
    // The body arrives as UTF-8.
    EXPECT_EQ(request.body,
              "{\"nFuncId\":200,\"strDbName\":\"PLATDB\",\"strSql\":\"select '\xE4\xB8\xAD\xE6\x96\x87' as "
              "\\\"a\\\\b\\\"\"}\n");

    const DbReply fields = ReadDbReply(reply.msg);
    // The server said SUCCESS; the gzip coding of the body turns that into SUCCESS_COMPRESS.
    EXPECT_EQ(fields.status, "SUCCESS_COMPRESS");
    EXPECT_EQ(fields.result, Le32(17));
    EXPECT_EQ(fields.file, "FILE");
    // The file must hold the bytes as they came over the wire, not the unpacked rows.
    EXPECT_EQ(ReadFile(resultFile), gzipped);
}

TEST_F(WebrelayTest, UncompressedDatabaseOperationSendsNoAcceptEncoding) {
    LoginWithToken("tok");
    // A slow answer is waited for.
    m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS", "OpResult: 3"}, "plain rows", 300});
    const std::string resultFile = TempPath("r.txt");
    {
        // The unnamed stream closes at the end of the statement, so the old text is on disk before
        // the operation runs. It is longer than "plain rows", so overwriting without truncation
        // would leave a tail that the comparison below catches.
        std::ofstream(resultFile) << "an older and much longer result that must be replaced";
    }
    Message reply;
    ASSERT_EQ(Database(210, "exec p", resultFile, reply.msg, 0), 0);
    const auto request = m_server.Requests().back();
    // With `compress` 0 the header must be missing altogether, not merely empty.
    EXPECT_FALSE(request.HasHeader("Accept-Encoding"));
    EXPECT_EQ(request.body, "{\"nFuncId\":210,\"strDbName\":\"PLATDB\",\"strSql\":\"exec p\"}\n");
    const DbReply fields = ReadDbReply(reply.msg);
    EXPECT_EQ(fields.status, "SUCCESS");
    EXPECT_EQ(fields.result, Le32(3));
    EXPECT_EQ(fields.file, "FILE");
    EXPECT_EQ(ReadFile(resultFile), "plain rows");
    // Only r.txt may be in the folder; a leftover temporary file would raise the count to 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(TempPath("")), {}), 1) << "no temporary file is left";
}

TEST_F(WebrelayTest, ControlCharactersOfStatementsAreEscaped) {
    LoginWithToken("t");
    m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS"}, ""});
    Message reply;
    ASSERT_EQ(Database(200, "a\tb\r\nc\x01/d", TempPath("r.txt"), reply.msg), 0);
    EXPECT_EQ(m_server.Requests().back().body,
              "{\"nFuncId\":200,\"strDbName\":\"PLATDB\",\"strSql\":\"a\\tb\\r\\nc\\u0001/d\"}\n");
}

TEST_F(WebrelayTest, ReplyHeadersGiveStatusAndResult) {
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        std::string status;
        int32_t result;
        bool file;
    };
    // An absent OpStatus yields the header's own name, as ReadReplyHeaders answers, and as that is
    // not SUCCESS no FILE field follows. The result is read from the leading digits, so "12abc"
    // gives 12 and "many" gives 0. Gzip changes only a status that is exactly SUCCESS: DBERROR and
    // lower-case "success" stay as they are.
    const Case cases[] = {
        {"other status with gzip", {"OpStatus: DBERROR", "OpResult: 5", "Content-Encoding: gzip"}, "DBERROR", 5, false},
        {"name in other case, value in blanks", {"OPSTATUS:   SUCCESS  ", "opresult: 8"}, "SUCCESS", 8, true},
        {"coding in capitals", {"OpStatus: SUCCESS", "Content-Encoding: GZIP"}, "SUCCESS_COMPRESS", 0, true},
        {"the old name of gzip", {"OpStatus: SUCCESS", "Content-Encoding: x-gzip"}, "SUCCESS_COMPRESS", 0, true},
        {"no OpStatus", {"OpResult: 4"}, "OpStatus", 4, false},
        {"no OpResult", {"OpStatus: SUCCESS"}, "SUCCESS", 0, true},
        {"result with trailing text", {"OpStatus: SUCCESS", "OpResult: 12abc"}, "SUCCESS", 12, true},
        {"negative result", {"OpStatus: FAIL", "OpResult: -3"}, "FAIL", -3, false},
        {"result no number", {"OpStatus: SUCCESS", "OpResult: many"}, "SUCCESS", 0, true},
        {"first header wins", {"OpStatus: SUCCESS", "OpStatus: FAIL"}, "SUCCESS", 0, true},
        {"status compared exactly", {"OpStatus: success", "Content-Encoding: gzip"}, "success", 0, false},
    };
    LoginWithToken("t");
    for (const Case& c : cases) {
        // Names the table row in a failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.name);
        m_server.QueueReply({200, "OK", c.headers, "x"});
        Message reply;
        // Even DBERROR and FAIL return 0, because the call's result tells only whether the
        // exchange worked.
        ASSERT_EQ(Database(200, "select 1", TempPath("r.txt"), reply.msg), 0);
        const DbReply fields = ReadDbReply(reply.msg);
        EXPECT_EQ(fields.status, c.status);
        // A negative result keeps its two's complement bytes: -3 is FD FF FF FF.
        EXPECT_EQ(fields.result, Le32(c.result));
        EXPECT_EQ(fields.file, c.file ? "FILE" : "");
    }
}

TEST_F(WebrelayTest, MessageThreeHundredWithoutResultFileDiscardsTheBody) {
    LoginWithToken("t");
    m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS", "OpResult: 1"}, "BODY-THAT-MUST-NOT-BE-PRINTED"});
    Message reply;
    // Curl writes a body to standard output when it is given no other place for it, so a body that
    // is not discarded would show up here.
    testing::internal::CaptureStdout();
    const int res = Database(300, "update t set a=1", "", reply.msg);
    // Ends the capture before the first ASSERT, which could otherwise leave the test with output
    // still redirected.
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(res, 0);
    EXPECT_EQ(printed.find("BODY-THAT-MUST-NOT-BE-PRINTED"), std::string::npos);
    EXPECT_EQ(m_server.Requests().back().body.substr(0, 13), "{\"nFuncId\":30");
    EXPECT_EQ(ReadDbReply(reply.msg).status, "SUCCESS");
}

TEST_F(WebrelayTest, OtherOperationsWithoutResultFileAreRefusedAndFreeTheirSlot) {
    LoginWithToken("t");
    // Six rounds are more than the four request slots, so a refusal that kept its slot would use
    // them all up. The -1 inside the loop cannot show this, as a call without a free slot returns
    // -1 too; the successful call at the end does.
    for (int i = 0; i < 6; ++i) {
        Message reply;
        EXPECT_EQ(Database(200, "select 1", "", reply.msg), -1);
        EXPECT_EQ(reply.msg.GetFifo().GetWritePosition(), 0u);
    }
    // The single request is the login; the refused operations sent nothing.
    EXPECT_EQ(m_server.Requests().size(), 1u);
    m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS"}, ""});
    Message reply;
    EXPECT_EQ(Database(200, "select 1", TempPath("r.txt"), reply.msg), 0);
}

TEST_F(WebrelayTest, ResultFileThatCannotBeCreatedFailsWithoutSending) {
    LoginWithToken("t");
    // A plain file stands where the result's folder would have to be, so r.txt cannot be created
    // below it.
    const std::string blocker = TempPath("plain-file");
    std::ofstream(blocker) << "x";
    Message reply;
    EXPECT_EQ(Database(200, "select 1", blocker + "/r.txt", reply.msg), -1);
    // Still just the login: the failure has to come before the statement reaches the server, where
    // it might already change data.
    EXPECT_EQ(m_server.Requests().size(), 1u);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(reply.msg.GetFifo().GetWritePosition(), 0u);
}

TEST_F(WebrelayTest, LongStatementsInAnOverflowedRequestAreSentWhole) {
    LoginWithToken("t");
    m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS"}, ""});
    std::string sql = "select '";
    // The statement is 8 + 5000 + 1 = 5009 characters long, enough to push the request into its
    // overflow file.
    sql.append(5000, 'q');
    sql += "'";
    Message request(1024);
    request.msg.SetMsgId(200);
    ASSERT_EQ(request.msg.WriteString("PLATDB"), 0);
    ASSERT_EQ(request.msg.WriteString(sql.c_str()), 0);
    // Makes sure that RequestTexts takes its overflow branch; without this the test could pass on
    // the ordinary buffer.
    ASSERT_TRUE(request.msg.IsOverflowed());
    Message reply;
    reply.msg.SetLocalFile(TempPath("r.txt").c_str(), 1);
    ASSERT_EQ(HttpworkTransMsg(m_host, m_server.Port(), request.msg, reply.msg, 0), 0);
    EXPECT_EQ(m_server.Requests().back().body,
              "{\"nFuncId\":200,\"strDbName\":\"PLATDB\",\"strSql\":\"" + sql + "\"}\n");
}

TEST_F(WebrelayTest, UserTypeQuerySendsTheMethodTokenGet) {
    LoginWithToken("tk");
    // The three replies are queued ahead and used up in order by the three queries below.
    m_server.QueueReply({200, "OK", {}, "3"});
    m_server.QueueReply({200, "OK", {}, ""});
    m_server.QueueReply({200, "OK", {}, " 12 rows"});
    Message reply;
    ASSERT_EQ(UserType(reply.msg), 0);
    EXPECT_EQ(reply.msg.ReadString(), "3");
    const auto request = m_server.Requests().back();
    // HTTP method names are case-sensitive, so the spelling "Get" is part of what is checked.
    EXPECT_EQ(request.requestLine, "Get /api/Account/GetUserType HTTP/1.1");
    // Content-Type and Accept-Encoding are asked for but not expected, which shows that the query
    // sends neither.
    EXPECT_EQ(HeadersAmong(request, {"Content-Type", "charsets", "Authorization", "Accept-Encoding"}),
              (std::vector<std::string>{"charsets: utf-8", "Authorization: Bearer tk"}));
    EXPECT_EQ(request.body, "");

    Message empty;
    ASSERT_EQ(UserType(empty.msg), 0);
    // An empty body counts as user type 0 and is no failure.
    EXPECT_EQ(empty.msg.ReadString(), "0");
    Message padded;
    ASSERT_EQ(UserType(padded.msg), 0);
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 12 rows" gives 12.
    EXPECT_EQ(padded.msg.ReadString(), "12");
}

TEST_F(WebrelayTest, MessageTenFortyIsAnsweredWithoutTraffic) {
    Message request;
    request.msg.SetMsgId(1040);
    request.msg.WriteString("PLATDB");
    Message reply;
    EXPECT_EQ(HttpworkTransMsg(m_host, m_server.Port(), request.msg, reply.msg, 0), 0);
    EXPECT_EQ(reply.msg.GetFifo().GetWritePosition(), 0u);
    // There is no login in this test, so the count covers the whole of it and must be zero.
    EXPECT_EQ(m_server.Connections(), 0);
}
