#include "net/http/tests/WebrelayTestSupport.h"

#include "collab/common/CMD5.h"
#include "net/http/Webrelay.h"
#include "net/http/WebrelayApp.h"

#include <strings.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

void WebrelayTest::SetUp() {
    ASSERT_EQ(HttpworkTransInit(), 0);
    // Every test starts logged out, with no token and an intact session record.
    GetWebrelayApp().Session().SetUp();
    Message logout;
    HttpworkLogin(0, "", TestUser(), m_host, 0, logout.msg);
    m_responder = std::make_shared<platform::ScriptedPromptResponder>();
    m_sink = std::make_unique<platform::ScopedPromptSink>(m_responder);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = std::filesystem::temp_directory_path() /
               ("webrelay_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
}

void WebrelayTest::TearDown() {
    m_sink.reset();
    std::filesystem::remove_all(m_folder);
}

CTeamadminInfo WebrelayTest::TestUser() {
    CTeamadminInfo user{};
    SetInfoText(user.LoginName, "u");
    SetInfoText(user.UserPwd, GetMD5String("secret"));
    return user;
}

int WebrelayTest::Login(CMsgContent& reply, const char* subsystem) {
    return HttpworkLogin(7, subsystem, TestUser(), m_host, m_server.Port(), reply);
}

void WebrelayTest::LoginWithToken(const std::string& token) {
    m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS"},
                         "{\"AccessToken\":\"" + token + "\",\"UserId\":\"U1\",\"Password\":\"p\"}"});
    Message reply;
    ASSERT_EQ(Login(reply.msg), 0);
    ASSERT_EQ(reply.msg.ReadString(), "SUCCESS");
}

int WebrelayTest::Database(int msgId, const std::string& sql, const std::string& resultFile, CMsgContent& reply,
                           int compress, uint16_t port) {
    Message request;
    request.msg.SetMsgId(static_cast<uint32_t>(msgId));
    request.msg.WriteString("PLATDB");
    request.msg.WriteString(sql.c_str());
    reply.SetLocalFile(resultFile.c_str(), 1);
    return HttpworkTransMsg(m_host, port ? port : m_server.Port(), request.msg, reply, compress);
}

int WebrelayTest::UserType(CMsgContent& reply, uint16_t port) {
    Message request;
    request.msg.SetMsgId(1025);
    return HttpworkTransMsg(m_host, port ? port : m_server.Port(), request.msg, reply, 1);
}

std::vector<std::wstring> WebrelayTest::Messages() const {
    std::vector<std::wstring> texts;
    for (const auto& box : m_responder->messageBoxes()) texts.push_back(box.text);
    return texts;
}

std::string WebrelayTest::TempPath(const std::string& name) const { return (m_folder / name).string(); }

std::string WebrelayTest::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> HeadersAmong(const webrelaytest::RecordedRequest& request,
                                      const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    for (const std::string& line : request.headerLines) {
        const std::string name = line.substr(0, line.find(':'));
        for (const std::string& wanted : names) {
            if (strcasecmp(name.c_str(), wanted.c_str()) == 0) lines.push_back(line);
        }
    }
    return lines;
}

std::string Le32(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(bits >> (8 * i));
    return bytes;
}

WebrelayTest::DbReply WebrelayTest::ReadDbReply(CMsgContent& reply) {
    DbReply out;
    out.status = reply.ReadString();
    char bytes[4] = {};
    if (reply.ReadBytes(bytes, 4) == 0) out.result.assign(bytes, 4);
    out.file = reply.ReadString();
    return out;
}
