// The login over HTTP: the request's exact bytes, the reply message built
// from the server's answer, and the bearer token the session keeps.
#include "net/http/Webrelay.h"
#include "net/http/WebrelayApp.h"
#include "net/http/tests/WebrelayTestSupport.h"

#include "collab/common/CMD5.h"

#include <cstring>

using webrelaytest::ScriptedReply;

namespace {

// Follows a login from the request bytes to the state it leaves behind. Each test queues a server
// reply, calls the login, then reads the reply message in order: first a status text, then, on
// success only, the user record. The token is not in that message; it is kept with the session,
// read back through TokenField and seen in the Authorization header of later requests. A refused,
// failed or unusable login has to clear an earlier token, so several tests log in successfully
// first.
std::string TokenField() {
    // The 0x7f filler exposes bytes the call leaves unwritten, since callers compare the whole
    // field and not just the text up to its first NUL.
    std::string buffer(kWebrelayTokenSize, '\x7f');
    if (HttpworkLoginToken(buffer.data()) != 0) return "<none>";
    return buffer;
}

// Builds the full field expected for a token: the text at the front and zeros to the end. For
// "tok-123" the first 7 zeros are overwritten and the size stays the same.
std::string Padded(const std::string& token) {
    std::string field(kWebrelayTokenSize, '\0');
    field.replace(0, token.size(), token);
    return field;
}

}  // namespace

TEST_F(WebrelayTest, LoginSendsTheExactRequestAndReturnsTheUserRecord) {
    // The header name is in lower case and its value has extra spaces, yet the status must come
    // out as plain SUCCESS.
    m_server.QueueReply({200, "OK", {"Content-Type: application/json", "opstatus:  SUCCESS "},
                         R"({"AccessToken":"tok-123","UserId":"U0001","Password":"pw-digest"})"});
    Message reply;
    ASSERT_EQ(Login(reply.msg), 0);

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "POST /api/Account/Login HTTP/1.1");
    // Authorization and Accept-Encoding are asked for but missing from the expected list, so this
    // also proves that a first login sends neither.
    EXPECT_EQ(HeadersAmong(requests[0], {"Accept", "Content-Type", "charsets", "Authorization", "Accept-Encoding"}),
              (std::vector<std::string>{"Accept:Agent-007", "Content-Type: application/json", "charsets: utf-8"}));
    // The subsystem name travels as its GBK bytes, unconverted.
    EXPECT_EQ(requests[0].body, "{\"Password\":\"" + GetMD5String("secret") +
                                    "\",\"SubSystemName\":\"\xD0\xAD\xCD\xAC\xC6\xBD\xCC\xA8\",\"UserId\":\"\","
                                    "\"UserName\":\"u\",\"nSubSystemId\":7}\n");

    EXPECT_EQ(reply.msg.ReadString(), "SUCCESS");
    CTeamadminInfo info{};
    // The record is read as raw bytes right after the status text, so the two reads cannot change
    // places.
    ASSERT_EQ(reply.msg.ReadBytes(&info, sizeof info), 0);
    EXPECT_EQ(GetInfoText(info.UserID), "U0001");
    EXPECT_EQ(GetInfoText(info.LoginName), "u");
    // This is the Password value of the server's answer, not the digest that was sent; the login
    // name above is the one from the request.
    EXPECT_EQ(GetInfoText(info.UserPwd), "pw-digest");
    EXPECT_EQ(GetInfoText(info.UserName), "");
    EXPECT_EQ(TokenField(), Padded("tok-123"));

    S_SessionRecord& session = GetWebrelayApp().Session();
    EXPECT_EQ(session.GetUserName(), "u");
    EXPECT_EQ(session.GetServer(), "127.0.0.1");
    EXPECT_EQ(session.GetPort(), m_server.Port());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(WebrelayTest, TheTokenOfTheLoginGoesWithTheFollowingRequests) {
    LoginWithToken("abc.def");
    m_server.SetDefaultReply({200, "OK", {"OpStatus: SUCCESS"}, "rows"});
    Message reply;
    ASSERT_EQ(Database(200, "select 1", TempPath("r.txt"), reply.msg), 0);
    Message typeReply;
    ASSERT_EQ(UserType(typeReply.msg), 0);
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Entry 0 is the login itself; 1 is the database request and 2 the user-type query.
    EXPECT_EQ(requests[1].Header("Authorization"), "Bearer abc.def");
    EXPECT_EQ(requests[2].Header("Authorization"), "Bearer abc.def");
}

TEST_F(WebrelayTest, RefusedLoginReturnsTheStatusAndDropsTheEarlierToken) {
    LoginWithToken("first");
    // The refusal carries a token on purpose: the status decides, and "other" must not be taken
    // over.
    m_server.QueueReply({200, "OK", {"OpStatus: NOUSER"}, R"({"AccessToken":"other"})"});
    Message reply;
    // The call returns 0 although the user was refused: the code reports the exchange, the status
    // text the server's verdict.
    ASSERT_EQ(Login(reply.msg), 0);
    EXPECT_EQ(reply.msg.ReadString(), "NOUSER");
    CTeamadminInfo info{};
    // After a refusal nothing follows the status, so reading a record fails.
    EXPECT_EQ(reply.msg.ReadBytes(&info, sizeof info), -1);
    // The refused user must not go on with the earlier user's rights.
    EXPECT_EQ(TokenField(), "<none>");
    EXPECT_EQ(GetWebrelayApp().Session().GetUserName(), "");
    Message typeReply;
    m_server.SetDefaultReply({200, "OK", {"OpStatus: SUCCESS"}, "3"});
    ASSERT_EQ(UserType(typeReply.msg), 0);
    // The header is still sent, with its scheme but no token.
    EXPECT_EQ(m_server.Requests().back().Header("Authorization"), "Bearer");
}

TEST_F(WebrelayTest, AcceptedLoginWithoutAUsableTokenIsReportedAsAServerError) {
    LoginWithToken("earlier");
    // In turn: no JSON, JSON that is not an object, an object without a token, and a token that is
    // a number. In each case the server's SUCCESS is replaced by ERROR.
    for (const char* body : {"not json", "[1,2]", R"({"UserId":"U1","Password":"p"})", R"({"AccessToken":7})"}) {
        SCOPED_TRACE(body);
        m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS"}, body});
        Message reply;
        ASSERT_EQ(Login(reply.msg), 0);
        EXPECT_EQ(reply.msg.ReadString(), "ERROR");
        EXPECT_EQ(TokenField(), "<none>");
    }
}

TEST_F(WebrelayTest, LogoutWithoutSubsystemForgetsTheToken) {
    LoginWithToken("secret-token");
    // The cast gives both entries one type; a bare nullptr beside a string literal would leave the
    // loop's list without a common type.
    for (const char* name : {"", static_cast<const char*>(nullptr)}) {
        Message reply;
        // The log-out does its work and still returns -1, so this code alone does not mean a
        // transfer failed.
        EXPECT_EQ(HttpworkLogin(7, name, TestUser(), m_host, m_server.Port(), reply.msg), -1);
        EXPECT_EQ(TokenField(), "<none>");
        EXPECT_EQ(reply.msg.GetFifo().GetWritePosition(), 0u);
    }
    // The one request is the login at the top; logging out sends nothing to the server.
    EXPECT_EQ(m_server.Requests().size(), 1u);
    // A request after the log-out sends no token.
    Message reply;
    m_server.SetDefaultReply({200, "OK", {"OpStatus: SUCCESS"}, "3"});
    ASSERT_EQ(UserType(reply.msg), 0);
    EXPECT_EQ(m_server.Requests().back().Header("Authorization"), "Bearer");
}

TEST_F(WebrelayTest, TokenBeforeAnyLoginAndAfterAFailedLogin) {
    char buffer[kWebrelayTokenSize];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(HttpworkLoginToken(buffer), -1);
    // A failing call leaves the caller's buffer as it was, so the return code must be checked
    // before the buffer is read.
    EXPECT_EQ(buffer[0], 'x');

    m_server.QueueReply({200, "OK", {"OpStatus: NOUSER"}, ""});
    Message refused;
    ASSERT_EQ(Login(refused.msg), 0);
    EXPECT_EQ(TokenField(), "<none>");

    m_server.QueueReply({500, "Internal Server Error", {}, ""});
    Message failed;
    // A 500 reply makes the call itself fail, unlike the refusal above, which returned 0.
    EXPECT_EQ(Login(failed.msg), -1);
    EXPECT_EQ(TokenField(), "<none>");
}

TEST_F(WebrelayTest, LongTokensAndUserTextsAreCutToTheirFields) {
    const std::string longToken(600, 'T');
    const std::string longId(40, 'I');
    m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS"},
                         "{\"AccessToken\":\"" + longToken + "\",\"UserId\":\"" + longId + "\",\"Password\":\"p\"}"});
    Message reply;
    ASSERT_EQ(Login(reply.msg), 0);
    // Cutting an overlong value is not an error: the login still succeeds.
    EXPECT_EQ(reply.msg.ReadString(), "SUCCESS");
    CTeamadminInfo info{};
    ASSERT_EQ(reply.msg.ReadBytes(&info, sizeof info), 0);
    EXPECT_EQ(GetInfoText(info.UserID), longId.substr(0, 14));
    // Of the 600 characters 499 are kept and the rest of the field is zero; the user id above goes
    // from 40 to 14.
    EXPECT_EQ(TokenField(), Padded(longToken.substr(0, 499)));
}

TEST_F(WebrelayTest, AnAcceptedLoginWhoseTokenCannotGoInAHeaderIsAServerError) {
    LoginWithToken("earlier");
    // A token is sent as the value of the Authorization header: a line break
    // in it would end that header and start others (or a request of their
    // own) in every later request, and a NUL would cut it short.
    for (const char* token : {"tok\\r\\nX-Injected: yes", "tok\\nX-Injected: yes", "tok\\rX-Injected: yes", "tok\\u0000rest"}) {
        SCOPED_TRACE(token);
        // The doubled backslashes put JSON escapes into the body, so the line break or NUL appears
        // only when the JSON is decoded. A check of the raw reply text would not find it.
        m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS"},
                             std::string("{\"AccessToken\":\"") + token + "\",\"UserId\":\"U1\",\"Password\":\"p\"}"});
        Message reply;
        ASSERT_EQ(Login(reply.msg), 0);
        EXPECT_EQ(reply.msg.ReadString(), "ERROR");
        EXPECT_EQ(TokenField(), "<none>");
    }
    // A tab is allowed inside a header value and is kept.
    LoginWithToken("tok\\tab");
    // The escape decodes to one tab, giving "tok", a tab and "ab".
    EXPECT_EQ(TokenField(), Padded("tok\tab"));
    // The requests after a refused token carry no header made of its pieces.
    m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS"},
                         "{\"AccessToken\":\"tok\\r\\nX-Injected: yes\",\"UserId\":\"U1\",\"Password\":\"p\"}"});
    Message refused;
    ASSERT_EQ(Login(refused.msg), 0);
    m_server.SetDefaultReply({200, "OK", {"OpStatus: SUCCESS"}, "3"});
    Message typeReply;
    ASSERT_EQ(UserType(typeReply.msg), 0);
    // Had the token been kept, its line break would have made X-Injected a header of its own here.
    EXPECT_EQ(m_server.Requests().back().Header("X-Injected"), "");
}
