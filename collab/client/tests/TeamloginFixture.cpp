/*
 * Runs the client library against a server living in the test process, with a private
 * configuration for each test. A login arrives over TCP or HTTP, is recorded, and is checked by
 * Accept against an SQL database; most other requests go to the shared net-call answerers on the
 * same database, so both transports see the same data. A mutex guards the refusal code and the
 * recorded logins and statements, which the server's handlers and the test both use. The fixtures
 * redirect the environment before the library starts, and give it the server's address once the
 * port is known.
 */
#include "TeamloginFixture.h"

#include "collab/client/LogonAccount.h"

#include "collab/client/CheckVersion.h"
#include "collab/client/Teamlogin.h"
#include "collab/common/CMD5.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "net/call/tests/support/PeerUserTables.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <json/json.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace teamlogintest {

using collabtest::CollabTestPeer;
using collabtest::MakeReply;
using collabtest::ReplyImage;

namespace {

// A login that carries this text as its user id is a domain login; Accept then leaves the password
// out of its query.
constexpr char kDomainMarker[] = "@LABLOGBYAD";

// `text` as an SQL literal of the test database (UTF-8).
std::string Literal(const std::string& gbk) {
    std::string literal = "'";
    // The text becomes UTF-8 before quotes are doubled, so a byte equal to a quote really is one.
    // O'Neil becomes 'O''Neil'.
    for (char c : platform::gbkToUtf8(gbk)) {
        if (c == '\'') literal += '\'';
        literal += c;
    }
    return literal + "'";
}

// A null cell and an unknown column both give an empty text. The row must exist, so callers check
// for an empty table first.
std::string ColumnText(const netcalltest::QueryTable& table, std::size_t row, const std::string& column) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].first == column && table.rows[row][i]) return platform::utf8ToGbk(*table.rows[row][i]);
    }
    return {};
}

Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The result of the parse is not reported. An empty body leaves a null value, from which get()
    // returns the default it is given.
    reader->parse(text.data(), text.data() + text.size(), &value, nullptr);
    return value;
}

}  // namespace

// AddUser stores passwords in this form, and Accept compares the stored text directly with what
// the client sent.
std::string Digest(const std::string& text) { return GetMD5String(text.c_str()); }

LoginServer::LoginServer(const std::string& databasePath) : m_engine(databasePath) {
    EXPECT_TRUE(netcalltest::CreateUserTables(m_engine));
    // The net-call layer's settings row (no compression) and the column the
    // other-system login reads.
    EXPECT_EQ(m_engine.Execute("ALTER TABLE CoUser ADD COLUMN SU_OthersLoginName TEXT;"
                               "CREATE TABLE CoD_sys_BaseInfo(CI_ServerSetCache TEXT, CI_ServerCompress TEXT, "
                               "CI_DefaultSelectCompress TEXT, CI_DefaultDisplayCompress TEXT, "
                               "CI_DefaultDisplayDomain TEXT); INSERT INTO CoD_sys_BaseInfo VALUES "
                               "('0','0','0','0','1')"),
              1);
}

// The TCP handler uses the engine and the mutex through this object, so the server is stopped
// while those members still exist.
LoginServer::~LoginServer() { m_tcp.Stop(); }

bool LoginServer::StartTcp() {
    // The handler is set before Start so that the first request already finds it.
    m_tcp.SetHandler([this](const collabtest::PeerRequest& request) { return AnswerTcp(request); });
    return m_tcp.Start();
}

void LoginServer::StartHttp() {
    m_http = std::make_unique<webrelaytest::LoopbackHttpServer>();
    m_http->SetResponder([this](const webrelaytest::RecordedRequest& request) { return AnswerHttp(request); });
}

// The HTTP server exists only after StartHttp, so its presence decides which port counts. Ask
// after starting, not before.
uint16_t LoginServer::Port() const { return m_http ? m_http->Port() : m_tcp.Port(); }

// The database receives the digest of the password. The other name fills the column that the
// constructor added to the table.
void LoginServer::AddUser(const std::string& id, const std::string& name, const std::string& login,
                          const std::string& password, const std::string& otherName) {
    EXPECT_EQ(m_engine.Execute("INSERT INTO CoUser (SU_UserID, SU_UserCode, SU_UserName, SU_LoginName, SU_UserPwd, "
                               "SU_UserDescrip, SU_IsDel, SU_OthersLoginName) VALUES (" +
                               Literal(id) + ", '20260001', " + Literal(name) + ", " + Literal(login) + ", " +
                               Literal(Digest(password)) + ", '', 0, " + Literal(otherName) + ")"),
              1);
}

// Inserts the department as well as the membership, hence two rows. Call it once for a department;
// further members need a CoDepartUser row of their own.
void LoginServer::AddDepartMember(const std::string& departId, const std::string& name, const std::string& userId) {
    EXPECT_EQ(m_engine.Execute("INSERT INTO CoDepart (UG_UserGrpID, UG_UserGrpName, UG_IsDel) VALUES (" +
                               Literal(departId) + ", " + Literal(name) + ", 0);"
                               "INSERT INTO CoDepartUser (UG_UserGrpID, SU_UserID) VALUES (" +
                               Literal(departId) + ", " + Literal(userId) + ")"),
              2);
}

// The code answers the logins that follow until it is changed; an empty code lets them be checked
// against the database again.
void LoginServer::RefuseWith(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusal = code;
}

// Returns a copy taken under the lock, so a test can go through it while requests are still being
// recorded.
std::vector<ReceivedLogin> LoginServer::Logins() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logins;
}

std::vector<std::string> LoginServer::Statements() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statements;
}

void LoginServer::Record(ReceivedLogin login, const std::string& statement) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty statement marks the call as the record of a login; otherwise the login argument is
    // ignored.
    if (statement.empty()) {
        m_logins.push_back(login);
    } else {
        m_statements.push_back(statement);
    }
}

// Gives the user's record, or nothing if a refusal is set or no row fits. The callers turn nothing
// into the refusal code, or into "NOUSER" when none was set.
std::optional<CTeamadminInfo> LoginServer::Accept(const CTeamadminInfo& user, const std::string& refusal) {
    if (!refusal.empty()) return std::nullopt;
    std::string sql = "SELECT * FROM CoUser WHERE SU_LoginName = " + Literal(GetInfoText(user.LoginName));
    // For an ordinary login both the name and the password digest must match. With the domain
    // marker the name alone is enough.
    if (GetInfoText(user.UserID) != kDomainMarker) sql += " AND SU_UserPwd = " + Literal(GetInfoText(user.UserPwd));
    netcalltest::QueryTable table;
    if (!m_engine.Query(sql, table) || table.rows.empty()) return std::nullopt;
    // Starts zeroed, and the password is not copied into it, so the client does not get the digest
    // back.
    CTeamadminInfo record{};
    SetInfoText(record.UserID, ColumnText(table, 0, "SU_UserID"));
    SetInfoText(record.UserCode, ColumnText(table, 0, "SU_UserCode"));
    SetInfoText(record.UserName, ColumnText(table, 0, "SU_UserName"));
    SetInfoText(record.LoginName, ColumnText(table, 0, "SU_LoginName"));
    return record;
}

// Message 0 is the login and 1025 asks for the user type. Messages 200 and 300 with two fields
// carry SQL in the second; they are recorded and still go on to the shared answerer.
collabtest::PeerReply LoginServer::AnswerTcp(const collabtest::PeerRequest& request) {
    const uint32_t id = request.MsgId();
    const std::vector<std::string> fields = request.Fields();
    if (id == 0) {
        // The sizes are checked first because the fields are copied into an int and a struct
        // below; a shorter field would be read past its end.
        if (fields.size() < 4 || fields[0].size() != 4 || fields[3].size() != sizeof(CTeamadminInfo))
            return CollabTestPeer::EmptyReply(request);
        ReceivedLogin login;
        // Copied instead of cast, since the bytes of a string need not be aligned for an int.
        std::memcpy(&login.subsystemId, fields[0].data(), 4);
        login.subsystemName = fields[1];
        std::memcpy(&login.user, fields[3].data(), sizeof login.user);
        Record(login);
        std::string refusal;
        {
            // The code is copied in a scope of its own, so the lock is free again while Accept
            // queries the database. Record takes the same mutex, so it must not be called with the
            // lock held.
            std::lock_guard<std::mutex> lock(m_mutex);
            refusal = m_refusal;
        }
        const std::optional<CTeamadminInfo> record = Accept(login.user, refusal);
        if (!record) return MakeReply(ReplyImage(0).Text(refusal.empty() ? "NOUSER" : refusal).Image());
        // The record travels as the raw bytes of the struct, so client and test must be built with
        // the same layout.
        return MakeReply(ReplyImage(0).Text("SUCCESS").Bytes(&*record, sizeof *record).Int(7).Image());
    }
    if (id == 1025) return MakeReply(ReplyImage(id).Text(std::to_string(m_userType)).Image());
    if ((id == 200 || id == 300) && fields.size() == 2) Record({}, fields[1]);
    return netcalltest::AnswerNetCallRequest(m_engine, request);
}

std::optional<webrelaytest::ScriptedReply> LoginServer::AnswerHttp(const webrelaytest::RecordedRequest& request) {
    // rfind with position 0 tests for a prefix. The space at the end closes the path, so a longer
    // path that merely begins the same way does not match.
    if (request.requestLine.rfind("POST /api/Account/Login ", 0) == 0) {
        const Json::Value body = ParseJson(request.body);
        ReceivedLogin login;
        login.subsystemId = body.get("nSubSystemId", 0).asInt();
        login.subsystemName = body.get("SubSystemName", "").asString();
        SetInfoText(login.user.LoginName, body.get("UserName", "").asString());
        SetInfoText(login.user.UserPwd, body.get("Password", "").asString());
        SetInfoText(login.user.UserID, body.get("UserId", "").asString());
        Record(login);
        std::string refusal;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            refusal = m_refusal;
        }
        const std::optional<CTeamadminInfo> record = Accept(login.user, refusal);
        // A refusal still has HTTP status 200; the client learns of it from the OpStatus header.
        if (!record) return webrelaytest::ScriptedReply{200, "OK", {"OpStatus: " + (refusal.empty() ? "NOUSER" : refusal)}, "{}"};
        // The token is derived from the user id, for example token-SU261215000001, so a test can
        // tell whose login it belongs to.
        return webrelaytest::ScriptedReply{200, "OK", {"OpStatus: SUCCESS"},
                                           "{\"AccessToken\":\"token-" + GetInfoText(record->UserID) +
                                               "\",\"UserId\":\"" + GetInfoText(record->UserID) + "\",\"Password\":\"\"}"};
    }
    // HTTP methods are case-sensitive and this one is compared as "Get", so the text must stay as
    // the client sends it.
    if (request.requestLine.rfind("Get /api/Account/GetUserType ", 0) == 0)
        return webrelaytest::ScriptedReply{200, "OK", {}, std::to_string(m_userType)};
    const Json::Value body = ParseJson(request.body);
    // The statement is turned back into GBK, so tests can compare it with literals as they do for
    // TCP. The request is then answered as usual.
    if (body.isObject()) Record({}, platform::utf8ToGbk(body.get("strSql", "").asString()));
    return netcalltest::AnswerHttpDatabaseRequest(m_engine, request);
}

// The environment is redirected before the library restarts at the end, so the library starts with
// the test's folders and settings in place.
void TeamloginFixture::SetUp() {
    for (const auto& [name, sub] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"}}) {
        const char* old = std::getenv(name);
        // An optional keeps an unset variable apart from an empty one, so that TearDown can remove
        // the first and restore the second.
        m_savedEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, (m_folder / sub).c_str(), 1);
    }
    // No session bus: remembered passwords go to the credential file of the
    // test's config folder, never to a keyring of the machine.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
        const char* old = std::getenv(name);
        m_savedEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::unsetenv(name);
    }
    // RestartLibrary makes this the library's module folder, and InstallCrossgate puts its files
    // here.
    std::filesystem::create_directories(m_folder / "lib");
    // The host's own domain configuration stays out of the tests: the domain
    // files are the test's (none unless a test writes them).
    teamlogin::SetDomainConfigFiles(
        teamlogin::DomainConfigFiles{{m_folder / "krb5.conf"}, m_folder / "sssd.conf", m_folder / "smb.conf"});
    netcalltest::PrepareNetCallLayer(m_folder.path(), ServerType());
    RestartLibrary();
}

// The steps depend on their order. The logout comes while the server still runs, since the server
// is a member and outlives TearDown. The library exits while the test's environment is in force,
// and it starts again after the old values are back, so nothing of this test's folders carries
// over.
void TeamloginFixture::TearDown() {
    _UserLogOut();
    teamlogin::SetLocationOpener({});
    teamlogin::GetTeamloginApp().ExitInstance();
    teamlogin::SetDomainConfigFiles(std::nullopt);
    for (const auto& [name, value] : m_savedEnv) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    teamlogin::GetTeamloginApp().InitInstance();
    netcalltest::ResetNetCallLayer();
}

void TeamloginFixture::RestartLibrary() {
    // The server's name and port are copied before the exit and set again afterwards, so a restart
    // in the middle of a test keeps its server. The module folder is set after InitInstance, so
    // that the start cannot replace it.
    const std::string server = teamlogin::State().serverName;
    const uint32_t port = teamlogin::State().serverPort;
    teamlogin::GetTeamloginApp().ExitInstance();
    teamlogin::GetTeamloginApp().InitInstance();
    teamlogin::State().moduleFolder = m_folder / "lib";
    _SetServerInfo(server.c_str(), port);
}

// Both names are stored before the restart, so the library finds them when it starts. On Windows
// they are held under this same registry key.
void TeamloginFixture::ConfigureDomain(const std::string& dnsDomain, const std::string& domain) {
    platform::SettingsStore store = platform::SettingsStore::user();
    ASSERT_TRUE(store.setString(L"Volatile Environment", L"USERDNSDOMAIN", platform::gbkToWide(dnsDomain)));
    ASSERT_TRUE(store.setString(L"Volatile Environment", L"USERDOMAIN", platform::gbkToWide(domain)));
    RestartLibrary();
}

void TeamloginFixture::InstallCrossgate(int type, int answer) {
    // Copied once: the library, once loaded, stays mapped and must not be rewritten.
    std::filesystem::copy_file(platform::programFolder() / "CrossgateStandIn.so", m_folder / "lib" / "Crossgate.so",
                               std::filesystem::copy_options::skip_existing);
    // The settings are rewritten at every call, so a test can change the answer while the library
    // file stays untouched. The temporary stream closes at the end of the statement, so the file
    // is complete on return.
    std::ofstream(m_folder / "lib" / "Crossgate.ini", std::ios::trunc)
        << "[Crossgate]\nType=" << type << "\nAnswer=" << answer << "\n";
}

// One entry for each line of the log, in the order in which they were written.
std::vector<std::string> TeamloginFixture::CrossgateCalls() const {
    std::vector<std::string> calls;
    std::istringstream lines(readTestFile(m_folder / "lib" / "Crossgate.log"));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
}

// The user and department are inserted before the server starts, so no request can meet a
// half-filled database. The address is set last because the port is known only after the start.
void ServerFixture::SetUp() {
    TeamloginFixture::SetUp();
    m_server.AddUser(kUserId, "张三", "zhang", "secret", "zs.other");
    m_server.AddDepartMember("UG1", "勘察部", kUserId);
    if (Web()) {
        m_server.StartHttp();
    } else {
        ASSERT_TRUE(m_server.StartTcp());
    }
    _SetServerInfo("127.0.0.1", m_server.Port());
}

int ServerFixture::LogIn(const std::string& login, const std::string& password, CTeamadminInfo& user, int& offline) {
    // The 7 and the name passed here are what the server records as the login's subsystem.
    return _UserLogIn(login.c_str(), password.c_str(), &user, 7, "协同平台", &offline);
}

std::string ServerFixture::Copied(int (*get)(char*)) {
    char buffer[512];
    // Filling the buffer shows whether the getter wrote a terminated text: one that returns 1
    // without writing gives 512 times 'x', and strnlen keeps the read inside the buffer.
    std::memset(buffer, 'x', sizeof buffer);
    if (get(buffer) != 1) return "<failed>";
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

// Texts come in the order in which the boxes were recorded, and as GBK, so they compare directly
// with literals.
std::vector<std::string> TeamloginFixture::MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : m_responder->messageBoxes()) texts.push_back(platform::wideToGbk(box.text));
    return texts;
}

}  // namespace teamlogintest
