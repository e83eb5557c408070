// The login of the user client against the collaboration web service
// ("WEB_IIS"): the login body, the kept user, the user service over HTTP,
// and the log-out that drops the bearer token.

#include "TeamloginFixture.h"

#include "collab/client/Teamlogin.h"
#include "collab/common/MacAddressText.h"
#include "net/http/Webrelay.h"

#include <gmock/gmock.h>

using namespace teamlogintest;

namespace {

class HttpLoginTest : public ServerFixture {
protected:
    bool Web() const override { return true; }

    static bool HasToken() {
        std::string token(kWebrelayTokenSize, '\0');
        return HttpworkLoginToken(token.data()) == 0;
    }
};

TEST_F(HttpLoginTest, ALoginOverHttpKeepsTheUserAndTheServiceAnswersEndToEnd) {
    m_server.SetUserType(3);
    CTeamadminInfo user{};
    int offline = 0;
    ASSERT_EQ(LogIn("zhang", "secret", user, offline), 1);

    const std::vector<webrelaytest::RecordedRequest> requests = m_server.Http().Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].requestLine, "POST /api/Account/Login HTTP/1.1");
    EXPECT_EQ(requests[0].body, "{\"Password\":\"" + Digest("secret") +
                                    "\",\"SubSystemName\":\"\xD0\xAD\xCD\xAC\xC6\xBD\xCC\xA8\",\"UserId\":\"\","
                                    "\"UserName\":\"zhang\",\"nSubSystemId\":7}\n");
    EXPECT_EQ(GetInfoText(user.UserID), kUserId);
    EXPECT_EQ(GetInfoText(user.UserPwd), Digest("secret"));
    EXPECT_EQ(Copied(_GetUserID), kUserId);
    EXPECT_TRUE(HasToken());

    CTeamadminInfo found{};
    ASSERT_EQ(_GetUserInfo(kUserId, &found), 1);
    EXPECT_EQ(GetInfoText(found.UserName), "张三");
    CTeamadminInfo* members = nullptr;
    ASSERT_EQ(_GetDepartUserInfo("UG1", &members), 1);
    EXPECT_EQ(GetInfoText(members[0].UserName), "张三");
    delete[] members;
    EXPECT_EQ(_GetDbType(), 3);
    for (const auto& request : m_server.Http().Requests()) {
        if (request.requestLine.find("RkDbOp") != std::string::npos) {
            EXPECT_EQ(request.Header("Authorization"), "Bearer token-SU261215000001");
        }
    }

    EXPECT_EQ(_UserLogOut(), 1);
    EXPECT_FALSE(HasToken()) << "the log-out drops the bearer token";
}

TEST_F(HttpLoginTest, ARefusalOverHttpGivesItsCodesResult) {
    m_server.RefuseWith("LOGEXIS");
    EXPECT_EQ(LogIn("zhang", "secret"), -4);
    EXPECT_EQ(teamlogin::State().lastError, "该用户已在其他电脑登录");
    EXPECT_FALSE(HasToken());
}

}  // namespace
