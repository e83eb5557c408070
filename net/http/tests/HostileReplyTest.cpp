// Replies that no sound server sends, recorded from a hostile server: the
// transport answers them with its failure codes and the process goes on
// (sanitizers on: nothing is read that libcurl or the parsers freed).
#include "net/http/CRkHttpCurl.h"
#include "net/http/Webrelay.h"
#include "net/http/tests/WebrelayTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

using webrelaytest::ScriptedReply;

namespace {

// A recorded reply from the tests' data folder.
std::string RecordedReply(const std::string& name) {
    std::ifstream in(std::string(std::getenv("STRATA_TEST_DATA")) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ScriptedReply Raw(std::string bytes) {
    ScriptedReply reply;
    reply.raw = std::move(bytes);
    return reply;
}

}  // namespace

TEST_F(WebrelayTest, ALoginReplyNestedPastTheReadersDepthIsAServerError) {
    const std::string reply = RecordedReply("http_login_deep_json_reply.bin");
    ASSERT_NE(reply.find("[[[["), std::string::npos);
    m_server.QueueReply(Raw(reply));
    Message answer;
    ASSERT_EQ(Login(answer.msg), 0);
    EXPECT_EQ(answer.msg.ReadString(), "ERROR");
}

TEST_F(WebrelayTest, AFoldedHeaderAfterALoginOnTheSameSlotIsReadSafely) {
    // The login reply sets a cookie; the user-type reply that follows on the
    // slot's handle is a redirect whose first header line is folded.
    m_server.QueueReply(Raw(RecordedReply("uaf_1_login_reply.bin")));
    m_server.QueueReply(Raw(RecordedReply("uaf_2_usertype_reply.bin")));
    Message login;
    ASSERT_EQ(Login(login.msg), 0);
    Message type;
    EXPECT_NE(UserType(type.msg), 0);
    EXPECT_EQ(m_server.Requests().size(), 2u);
    // The transport goes on: a sound reply on the same slot is read.
    m_server.SetDefaultReply({200, "OK", {"OpStatus: SUCCESS"}, "5"});
    Message again;
    ASSERT_EQ(UserType(again.msg), 0);
}

TEST_F(WebrelayTest, AResultBodyPastTheCapFailsAndLeavesNoFile) {
    LoginWithToken("t");
    ScriptedReply huge{200, "OK", {"OpStatus: SUCCESS"}, ""};
    huge.sharedBody = std::make_shared<const std::string>(CRkHttpCurl::kMaxResultFileBytes + 1, 'r');
    m_server.QueueReply(huge);
    Message reply;
    EXPECT_EQ(Database(200, "select 1", TempPath("big.txt"), reply.msg), -1);
    EXPECT_FALSE(std::filesystem::exists(TempPath("big.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));
}
