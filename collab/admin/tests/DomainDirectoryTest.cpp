// The domain import against a real directory: the directory controller
// library that ships beside Teamadmin (RkAdSecurityController), reading a
// slapd on loopback, through the users page, the domain form and the
// accounts dialog.

#include "DomainImportFixture.h"
#include "TestDirectoryServer.h"

#include "collab/admin/CADController2.h"
#include "collab/admin/adcontroller/DirectoryAccounts.h"
#include "collab/admin/pages/CDlgADU.h"
#include "collab/admin/pages/CDlgUser.h"

#include "platform/draw/QtText.h"
#include "platform/os/CredentialStore.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace teamadmintest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs the import from end to end: the form supplies a domain name, the controller library is
// loaded from the program folder, queries an LDAP server and returns lines of account and name,
// and the accounts dialog turns chosen lines into CoUser rows. UseDirectory has to run before an
// import, because the library takes server, bind account and base from the settings store and the
// password from the credential store. Results are read back from the dialog's columns, the message
// boxes, the captured output and the database. The last test checks the text helpers alone and
// needs no server.
constexpr wchar_t kDirectorySettings[] = L"Teamadmin\\Directory";
// Serves twice: its labels give the search base when none is set, DC=corp,DC=example,DC=com, and
// it becomes the part before the backslash in the imported login names.
constexpr char kDomain[] = "corp.example.com";

// The people of the test directory: two organisational units, Chinese
// display names (written here in GBK, stored in the directory as UTF-8),
// one person without a display name and one whose display name holds a comma.
std::vector<DirectoryPerson> People() {
    const auto utf8 = [](const char* gbk) { return platform::gbkToUtf8(gbk); };
    return {
        {"Engineering", "alice", "Alice Zhang", utf8("张爱丽")},
        {"Engineering", "bob", "Bob Chen", ""},
        {"Survey", "carol", "Carol Wang", utf8("王五, 测量组")},
        {"Survey", "dave", "Dave Zhao", utf8("赵六")},
    };
}

class DomainDirectoryTest : public DomainImportFixture {
protected:
    void SetUp() override {
        DomainImportFixture::SetUp();
        // Secrets go to the credential file of the test's config folder.
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
            // Both variables lead a D-Bus client to the session bus, where a desktop keyring would
            // answer. The old value is copied before unsetenv, with nullopt for a variable that
            // was not set, so TearDown can tell unset from empty.
            const char* value = std::getenv(name);
            m_savedEnv[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        // The controller that ships, from the program's folder.
        teamadmin::SetControllerFolder(platform::programFolder());
    }
    // Undoes SetUp and UseDirectory while the test's config folder is still in force; the base
    // TearDown therefore comes last.
    void TearDown() override {
        teamadmin::SetControllerFolder({});
        platform::credentials::removeSecret(std::string("RkAdSecurityController:") + TestDirectoryServer::kAdminDn);
        platform::SettingsStore::user().deleteKey(kDirectorySettings);
        for (const auto& [name, value] : m_savedEnv) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        DomainImportFixture::TearDown();
    }

    // The directory settings: the server, the bind account and its password
    // (in the credential store; empty: none stored), the base (empty: drawn
    // from the domain).
    void UseDirectory(const std::string& uri, const std::string& password, const std::string& base = "") {
        // An ASSERT in here returns from this helper only, so after a failed write the test is
        // marked failed but runs on.
        platform::SettingsStore settings = platform::SettingsStore::user();
        ASSERT_TRUE(settings.setString(kDirectorySettings, L"Server", platform::utf8ToWide(uri)));
        ASSERT_TRUE(settings.setString(kDirectorySettings, L"BindDN", platform::utf8ToWide(TestDirectoryServer::kAdminDn)));
        // An entry left from an earlier call would take the place of the base drawn from the
        // domain, so it is deleted, not stored as empty text.
        if (base.empty()) {
            settings.deleteValue(kDirectorySettings, L"BaseDN");
        } else {
            ASSERT_TRUE(settings.setString(kDirectorySettings, L"BaseDN", platform::utf8ToWide(base)));
        }
        const std::string entry = std::string("RkAdSecurityController:") + TestDirectoryServer::kAdminDn;
        if (password.empty()) {
            ASSERT_TRUE(platform::credentials::removeSecret(entry));
        } else {
            ASSERT_TRUE(platform::credentials::storeSecret(entry, password));
        }
    }

    std::map<std::string, std::optional<std::string>> m_savedEnv;
};

TEST_F(DomainDirectoryTest, TheUsersPageListsTheDirectorysAccountsMarksTheUsedOnesAndImportsTheChosen) {
    TestDirectoryServer server(People());
    ASSERT_TRUE(server.Started()) << server.Error();
    UseDirectory(server.Uri(), TestDirectoryServer::kAdminPassword);
    // Differs from the directory's alice in case, both in domain and account, so it counts as used
    // only if the comparison ignores case.
    StoreUser("SU2", "Alice", "CORP.EXAMPLE.COM\\Alice");

    CDlgUser& page = Page();
    AnswerForm({{"请输入域名", kDomain}});
    std::vector<std::string> accounts, names, unused, afterImport;
    // Only queued here: the action runs inside the click on the import button below, while the
    // dialog is open, and fills the vectors through references.
    InDialog([&](CDlgADU& dialog) {
        accounts = Rows(dialog, 1);
        names = Rows(dialog, 2);
        platform::ui::clickItem(dialog, CDlgADU::kHideUsed);
        unused = Rows(dialog, 1);
        auto& list = *static_cast<QTreeWidget*>(dialog.item(CDlgADU::kList));
        ASSERT_EQ(list.topLevelItemCount(), 3);
        list.topLevelItem(0)->setSelected(true);  // bob
        list.topLevelItem(1)->setSelected(true);  // carol
        // Queued before the click, since the click does not return until the confirming question
        // has been answered.
        m_responder->queueAnswer(platform::IDYES);
        platform::ui::clickItem(dialog, CDlgADU::kImportSelected);
        afterImport = Rows(dialog, 1);
    });
    page.show();
    ASSERT_TRUE(platform::ui::clickItem(page, CDlgUser::kImportDomainUsers));

    EXPECT_THAT(accounts, ElementsAre("alice", "bob", "carol", "dave")) << "persons of both units, no group";
    // The listing separates account and name by a comma, so one inside a name arrives as the
    // full-width comma. Bob has no display name and gets the other name of his entry instead.
    EXPECT_THAT(names, ElementsAre("张爱丽", "Bob Chen", "王五， 测量组", "赵六"));
    EXPECT_THAT(unused, ElementsAre("bob", "carol", "dave")) << "CORP.EXAMPLE.COM\\Alice is in use";
    EXPECT_THAT(afterImport, ElementsAre("dave"));
    EXPECT_THAT(Boxes(), ElementsAre("是否导入选中的 2 个项 ?"));
    EXPECT_THAT(Logins(), ElementsAre("CORP.EXAMPLE.COM\\Alice=Alice", "corp.example.com\\bob=Bob Chen",
                                      "corp.example.com\\carol=王五， 测量组"));
    EXPECT_EQ(page.UserCount(), 4) << "the page reloaded its users";
}

TEST_F(DomainDirectoryTest, FailuresShowTheirTextsAndNoPasswordReachesALogOrASetting) {
    TestDirectoryServer server(People());
    ASSERT_TRUE(server.Started()) << server.Error();
    const uint16_t closed = TestDirectoryServer::FreePort();
    const std::string wrong = "Wrong-9x!pw";
    const struct {
        const char* what;
        std::string uri;
        std::string password;
        std::string base;
        std::string box;
    } cases[] = {
        {"unreachable", "ldap://127.0.0.1:" + std::to_string(closed), TestDirectoryServer::kAdminPassword, "",
         "指定的域不存在，或无法联系。(-2147023541)"},
        {"wrong password", server.Uri(), wrong, "", "用户名或密码不正确。(-2147023570)"},
        {"no password stored", server.Uri(), "", "", "用户名或密码不正确。(-2147023570)"},
        {"no such base", server.Uri(), TestDirectoryServer::kAdminPassword, "dc=nowhere,dc=example,dc=com",
         "服务器上没有这样一个对象。(-2147016656)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round rewrites server, password and base; the third removes the password that the
        // second stored.
        UseDirectory(c.uri, c.password, c.base);
        m_responder->clear();
        m_dialogs->clear();
        AnswerForm({{"请输入域名", kDomain}});
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // 0 is also the answer for an empty listing, so the box is what shows the failure.
        EXPECT_EQ(ImportDomainUsers(nullptr, nullptr, 0), 0);
        // The capture takes over the process's file descriptors, so text written by the loaded
        // library is caught too.
        const std::string logged = ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
        EXPECT_THAT(Boxes(), ElementsAre(c.box));
        EXPECT_EQ(m_dialogs->shown().size(), 1u) << "only the domain form; the accounts dialog is not shown";
        EXPECT_THAT(logged, Not(HasSubstr(TestDirectoryServer::kAdminPassword)));
        EXPECT_THAT(logged, Not(HasSubstr(wrong)));
        // Reads the file itself rather than known keys, so a password under any name would be
        // found.
        const std::string settings = readTestFile(platform::SettingsStore::user().file());
        EXPECT_THAT(settings, Not(HasSubstr(TestDirectoryServer::kAdminPassword)));
        EXPECT_THAT(settings, Not(HasSubstr(wrong)));
    }
    EXPECT_THAT(Logins(), IsEmpty());
}

// A server on loopback that takes connections and what is sent on them and
// never answers.
class SilentServer {
public:
    // Binds to port 0, which lets the system choose a free port, and reads the choice back with
    // getsockname. On a failure the port stays 0 and no thread starts; the test checks Port()
    // before using it.
    SilentServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // Joins before closing: until then the serving thread may be polling or adding descriptors.
    // The poll timeout of 20 ms lets it notice the flag even when nothing arrives.
    ~SilentServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        for (const int fd : m_connections) ::close(fd);
        if (m_listener >= 0) ::close(m_listener);
    }
    uint16_t Port() const { return m_port; }
    std::string Received() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    void Serve() {
        while (!m_stop) {
            // Rebuilt each round with the listener at index 0, so entry i belongs to
            // m_connections[i - 1]. A connection accepted in this round is watched from the next.
            std::vector<pollfd> watched{{m_listener, POLLIN, 0}};
            for (const int fd : m_connections) watched.push_back({fd, POLLIN, 0});
            if (::poll(watched.data(), watched.size(), 20) <= 0) continue;
            if (watched[0].revents & POLLIN) {
                const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) m_connections.push_back(fd);
            }
            for (std::size_t i = 1; i < watched.size(); ++i) {
                if (!(watched[i].revents & (POLLIN | POLLHUP))) continue;
                char buffer[4096];
                const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
                // Locked after the read, just for the append, so Received() never waits on a
                // socket. A result of 0 or -1 adds nothing.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (got > 0) m_received.append(buffer, std::size_t(got));
            }
        }
    }

    int m_listener = -1;
    uint16_t m_port = 0;
    std::vector<int> m_connections;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::string m_received;
    std::thread m_thread;
};

// A directory server that takes the connection and never answers is given
// up at its first request, which asks for no password: the bind with the
// password is never sent to it in the clear, and the user is told the
// domain cannot be reached.
TEST_F(DomainDirectoryTest, AServerThatNeverAnswersIsGivenUpBeforeThePasswordIsSent) {
    SilentServer server;
    ASSERT_NE(server.Port(), 0);
    UseDirectory("ldap://127.0.0.1:" + std::to_string(server.Port()), TestDirectoryServer::kAdminPassword);
    AnswerForm({{"请输入域名", kDomain}});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ImportDomainUsers(nullptr, nullptr, 0), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(Boxes(), ElementsAre("指定的域不存在，或无法联系。(-2147023541)"));
    EXPECT_EQ(m_dialogs->shown().size(), 1u) << "only the domain form; the accounts dialog is not shown";
    // LDAP sends attribute names, the bind name and a simple bind's password as plain bytes, so a
    // text search of the received data finds them.
    const std::string received = server.Received();
    EXPECT_THAT(received, HasSubstr("supportedExtension")) << "the root entry was asked for";
    EXPECT_THAT(received, Not(HasSubstr(TestDirectoryServer::kAdminPassword)));
    EXPECT_THAT(received, Not(HasSubstr(TestDirectoryServer::kAdminDn))) << "no bind was sent";
}

TEST_F(DomainDirectoryTest, ADirectoryWithoutPersonsListsNothingAndThatIsNoFailure) {
    TestDirectoryServer server({});
    ASSERT_TRUE(server.Started()) << server.Error();
    UseDirectory(server.Uri(), TestDirectoryServer::kAdminPassword);
    AnswerForm({{"请输入域名", kDomain}});
    // Without this flag a dialog that never opened would pass, as the check inside the action
    // would just not run.
    bool shown = false;
    InDialog([&](CDlgADU& dialog) {
        shown = true;
        EXPECT_THAT(Rows(dialog, 1), IsEmpty());
    });
    EXPECT_EQ(ImportDomainUsers(nullptr, nullptr, 0), 0) << "nothing imported";
    EXPECT_TRUE(shown) << "the empty list is shown";
    EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(DomainDirectoryTest, StartTlsCarriesTheBindWhenOfferedAndAnUntrustedServerIsRefused) {
    // The servers take a simple bind over an encrypted connection only, so
    // a listing that works went through StartTLS.
    TestDirectoryServer trusted(People(), TestDirectoryServer::Tls::Required);
    ASSERT_TRUE(trusted.Started()) << trusted.Error();
    UseDirectory(trusted.Uri(), TestDirectoryServer::kAdminPassword);
    std::vector<std::string> accounts, names;
    {
        CADController2 controller;
        ASSERT_TRUE(controller.HasListADUser());
        EXPECT_EQ(controller.ListDomainUsers(kDomain, "*", accounts, names), 4);
    }
    EXPECT_THAT(accounts, ElementsAre("alice", "bob", "carol", "dave"));

    TestDirectoryServer untrusted(People(), TestDirectoryServer::Tls::Untrusted);
    ASSERT_TRUE(untrusted.Started()) << untrusted.Error();
    UseDirectory(untrusted.Uri(), TestDirectoryServer::kAdminPassword);
    AnswerForm({{"请输入域名", kDomain}});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ImportDomainUsers(nullptr, nullptr, 0), 0);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(Boxes(), ElementsAre("证书链是由不受信任的颁发机构颁发的。(-2146893019)"))
        << "no fall-back to a bind in the clear";
    EXPECT_THAT(logged, Not(HasSubstr(TestDirectoryServer::kAdminPassword)));
}

TEST_F(DomainDirectoryTest, ListingsComeInPagesAndAnswerTheTwoCallsWithTheSameWholeLines) {
    // More persons than the server hands out in one answer (500).
    std::vector<DirectoryPerson> people;
    // 1203 persons need three answers: 500, 500 and 203. Starting at 10000 keeps five digits, so
    // text order equals number order, and the alternating units would expose a listing sorted by
    // unit.
    for (int i = 0; i < 1203; ++i) {
        const std::string uid = "user" + std::to_string(10000 + i);
        people.push_back({i % 2 ? "Engineering" : "Survey", uid, "User " + std::to_string(i), ""});
    }
    TestDirectoryServer server(people);
    ASSERT_TRUE(server.Started()) << server.Error();
    UseDirectory(server.Uri(), TestDirectoryServer::kAdminPassword, TestDirectoryServer::kSuffix);

    const std::unique_ptr<platform::DynamicLibrary> library =
        platform::DynamicLibrary::open(platform::programFolder() / CADController2::LibraryFileName());
    ASSERT_TRUE(library);
    using ListFn = int (*)(const char*, const char*, char*, int*);
    const auto list = library->function<ListFn>("ListADUser");
    ASSERT_NE(list, nullptr);

    int length = 0;
    // With no buffer the call returns the count and puts the text's size in length.
    ASSERT_EQ(list("any.domain", "*", nullptr, &length), 1203);
    // Kept because length is overwritten below. Half of it, about 11,470 bytes, holds a little
    // over 600 lines of 17 to 19 bytes, enough to pass the first 500.
    const int whole = length;
    // The second call reads the listing the first one made, as far as whole lines fit.
    const int room = whole / 2;
    // One byte more than the room told to the call, for the closing zero; the filling of x shows
    // that the call wrote that zero.
    std::string buffer(static_cast<std::size_t>(room) + 1, 'x');
    length = room;
    ASSERT_EQ(list("any.domain", "*", buffer.data(), &length), 1203);
    ASSERT_GT(length, 0);
    ASSERT_LE(length, room);
    EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
    const std::string part(buffer.data(), static_cast<std::size_t>(length));
    std::vector<std::string> lines;
    SplitText(part, lines, '\n');
    ASSERT_GT(lines.size(), 500u) << "more than one page";
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], "user" + std::to_string(10000 + i) + ",User " + std::to_string(i)) << "whole lines only";

    // A pattern narrows the listing; characters of the filter syntax stand for themselves.
    length = 0;
    // The pattern fits user11200, user11201 and user11202, the last three.
    EXPECT_EQ(list("any.domain", "user1120*", nullptr, &length), 3);
    // Left as it is, the text would close the filter's term and open another that matches anyone;
    // escaped, it is a login nobody has.
    EXPECT_EQ(list("any.domain", "user10000)(uid=*", nullptr, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(list(nullptr, "*", nullptr, &length), adcontroller::kInvalidArgument);
    EXPECT_EQ(list("any.domain", "*", nullptr, nullptr), adcontroller::kInvalidArgument);
}

TEST(DirectoryAccountsTest, BasesFiltersAndListingLinesAreFormedFromTheirParts) {
    EXPECT_EQ(adcontroller::BaseDnOfDomain("corp.example.com"), "DC=corp,DC=example,DC=com");
    EXPECT_EQ(adcontroller::BaseDnOfDomain("CORP"), "DC=CORP");
    EXPECT_EQ(adcontroller::BaseDnOfDomain(""), "");
    EXPECT_EQ(adcontroller::FilterValue("a*(b)\\c"), "a*\\28b\\29\\5cc");
    const std::vector<adcontroller::DirectoryAccount> accounts = {
        {"alice", platform::gbkToUtf8("张爱丽")},
        {"bob", "Chen, Bob\r\nSurvey"},
        {"bad,name", "x"},
        {"\xF0\x9F\x98\x80", "not in GBK"},
        {"carol", ""},
    };
    // Five accounts give three lines. A login with a comma would split in the wrong place and is
    // dropped, as is one that GBK cannot hold. In Bob's name the comma turns full-width and CR and
    // LF become a space each; carol keeps her comma with nothing after it, and the last line has
    // no newline.
    EXPECT_EQ(adcontroller::ListingText(accounts), "alice,张爱丽\nbob,Chen， Bob  Survey\ncarol,");
}

}  // namespace
}  // namespace teamadmintest
