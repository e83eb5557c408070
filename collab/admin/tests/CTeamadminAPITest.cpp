// The user-client loader against a complete test user client, one without
// the pickers, none at all, a damaged file, and the real user client beside
// the test program.

#include "collab/admin/CTeamadminAPI.h"

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The login subsystem number given to each loader; the two login calls must pass it on, and the
// recorded calls below show it in full.
constexpr int32_t kLoginNo = 2009990000;

// Each test puts a user client, or none, into its own folder under the name the loader looks for.
// The scripted responder catches the message boxes, so a failed load can be checked without a
// window.
class CTeamadminAPITest : public ::testing::Test {
protected:
    // A folder whose "Teamlogin" is the test user client `module` (empty: none).
    std::filesystem::path FolderWith(const std::string& module) {
        // The link gives a test module the fixed name Teamlogin while the module itself stays
        // beside the test program. It can be made only once in a test, as creating an existing
        // link throws.
        if (!module.empty()) {
            std::filesystem::create_symlink(platform::programFolder() / (module + platform::kModuleSuffix),
                                            m_folder / (std::string("Teamlogin") + platform::kModuleSuffix));
        }
        return m_folder.path();
    }

    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        // Converted to GBK to match the ordinary literals the texts are compared with.
        for (const auto& box : m_responder->messageBoxes()) texts.push_back(platform::wideToGbk(box.text));
        return texts;
    }

    // The last call the test user client recorded.
    static std::string LastCall(const std::filesystem::path& folder) {
        // Opens the module the loader has already loaded; the recorded call is visible here only
        // because both share one loaded copy. Call it after a successful load, since the library
        // is used without a check.
        const auto library =
            platform::DynamicLibrary::openFromFolder(folder, std::string("Teamlogin") + platform::kModuleSuffix);
        const auto lastCall = library->function<const char* (*)()>("TestTeamlogin_LastCall");
        // The text is copied into the returned string before the library is released. A module
        // without the recording export gives an empty text.
        return lastCall ? lastCall() : "";
    }

    TestFolder m_folder;
    std::shared_ptr<platform::ScriptedPromptResponder> m_responder =
        std::make_shared<platform::ScriptedPromptResponder>();
    // Declared after the responder it is built from, and so destroyed before it.
    platform::ScopedPromptSink m_sink{m_responder};
};

// The test client writes down the arguments of a call and answers by simple rules, so both
// directions are seen: what reaches the client, and that its answer and outputs come back
// unchanged.
TEST_F(CTeamadminAPITest, EveryWrapperHandsItsArgumentsToTheUserClient) {
    const std::filesystem::path folder = FolderWith("TestTeamloginComplete");
    CTeamadminAPI api(folder, kLoginNo, " ");
    ASSERT_TRUE(api.IsUserClientLoaded());
    EXPECT_TRUE(Boxes().empty()) << "missing Sockrelay and Linkrelay beside it show nothing";

    EXPECT_EQ(api.SetServerInfo("collab.example", 7001), 1);
    std::string server;
    uint32_t port = 0;
    EXPECT_EQ(api.GetServerInfo(server, port), 1);
    EXPECT_EQ(server, "collab.example");
    EXPECT_EQ(port, 7001u);

    CTeamadminInfo user{};
    SetInfoText(user.UserID, "U1");
    EXPECT_EQ(api.IfUserHaveOneFuncRight(user, 1, 2, 0), 1);
    EXPECT_EQ(LastCall(folder), "func|U1|1|2|0") << "the record's user id goes";
    // Only the second number differs from the call above; the refusal shows that the client's 0 is
    // passed on like its 1.
    EXPECT_EQ(api.IfUserHaveOneFuncRight(user, 1, 9, 0), 0);
    EXPECT_EQ(api.IfUserHaveOneManagerRight(user, 0), 1);
    EXPECT_EQ(api.IfUserHaveOneManagerRight(user, 1), 0);

    CTeamadminInfo loggedIn{};
    EXPECT_EQ(api.InputAndLogIn(1, loggedIn), 1);
    // The caller gives only the 1; the number and the name, a single space, come from the
    // constructor.
    EXPECT_EQ(LastCall(folder), "login|1|2009990000|[ ]") << "with the login subsystem number and name";
    EXPECT_EQ(GetInfoText(loggedIn.UserName), "张三");

    int32_t flag = 0;
    CTeamadminInfo record{};
    EXPECT_EQ(api.UserLogIn("zhang", "secret", record, flag), 1);
    EXPECT_EQ(LastCall(folder), "userlogin|zhang|secret|2009990000|[ ]|0");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(GetInfoText(record.LoginName), "zhang");
    EXPECT_EQ(api.UserLogOut(), 1);
    EXPECT_EQ(api.CheckVersion("RkTeam", "1.0"), 1);
    EXPECT_EQ(api.CheckVersion("RkTeam", "2.0"), 0);
    EXPECT_EQ(api.SetLogPara(3), 1);
    EXPECT_EQ(api.SetLogPara(1), 0);

    // The list is both input and output: U1 goes in as already chosen and U9 is added by the
    // client.
    std::vector<std::string> ids{"U1"};
    EXPECT_EQ(api.SelUser(nullptr, ids), 1);
    EXPECT_EQ(ids, (std::vector<std::string>{"U1", "U9"}));

    std::string chosen;
    std::string chosenName;
    EXPECT_EQ(api.SelOneUser(nullptr, chosen, &chosenName), 1);
    EXPECT_EQ(chosen, "U2");
    EXPECT_EQ(chosenName, "李四");
    EXPECT_EQ(api.SelOneUser(nullptr, chosen, nullptr), 1) << "the name is optional";

    std::string name = "old";
    EXPECT_EQ(api.GetUserOrRolesName("U1", 0, name), 1);
    EXPECT_EQ(name, "张三");
    EXPECT_EQ(api.GetUserOrRolesName("U7", 0, name), 0);
    // The name found by the call before is gone, so a failed lookup cannot be mistaken for the old
    // name.
    EXPECT_EQ(name, "");
}

// The exports are looked up one by one, so a user client that lacks the pickers still loads and
// serves the rest.
TEST_F(CTeamadminAPITest, AMissingExportAnswersMinus200WithoutAMessage) {
    CTeamadminAPI api(FolderWith("TestTeamloginPartial"), kLoginNo, " ");
    ASSERT_TRUE(api.IsUserClientLoaded());
    std::string chosen = "kept";
    std::string chosenName = "kept";
    EXPECT_EQ(api.SelOneUser(nullptr, chosen, &chosenName), CTeamadminAPI::kNoExport);
    // The picker leaves its outputs alone when the export is missing, unlike the name lookup
    // below.
    EXPECT_EQ(chosen, "kept");
    std::string name = "old";
    EXPECT_EQ(api.GetUserOrRolesName("U1", 0, name), CTeamadminAPI::kNoExport);
    EXPECT_EQ(name, "") << "emptied before the export is looked up";
    EXPECT_EQ(api.SetServerInfo("collab.example", 7001), 1) << "the other exports still answer";
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CTeamadminAPITest, NoUserClientShowsOneMessageAndEveryWrapperAnswersMinus100) {
    CTeamadminAPI api(FolderWith(""), kLoginNo, " ");
    EXPECT_FALSE(api.IsUserClientLoaded());
    // Code 126 comes with a file that is not there; the damaged file further down gives 193.
    ASSERT_EQ(Boxes(), (std::vector<std::string>{"Teamlogin.so加载失败 !\r\nErrorCode: 126"}));

    CTeamadminInfo user{};
    std::string text = "kept";
    uint32_t port = 5;
    std::vector<std::string> ids{"U1"};
    int32_t flag = 0;
    // The calls run in the order written and share their output variables, so one check of each
    // variable afterwards covers all the calls that could have changed it.
    const int results[] = {
        api.SetServerInfo("s", 1),
        api.GetServerInfo(text, port),
        api.IfUserHaveOneFuncRight(user, 1, 1, 0),
        api.IfUserHaveOneManagerRight(user, 0),
        api.InputAndLogIn(1, user),
        api.SetLogPara(1),
        api.SelUser(nullptr, ids),
        api.SelOneUser(nullptr, text, &text),
        api.GetUserOrRolesName("U1", 0, text),
        api.UserLogIn("a", "b", user, flag),
        api.UserLogOut(),
        api.CheckVersion("p", "1"),
    };
    for (const int result : results) EXPECT_EQ(result, CTeamadminAPI::kNotLoaded);
    // GetUserOrRolesName empties its output when only the export is missing, but not here: whether
    // the client is loaded is asked first.
    EXPECT_EQ(text, "kept") << "no output is touched";
    EXPECT_EQ(port, 5u);
    EXPECT_EQ(ids.size(), 1u);
    // The twelve failed calls add no further message.
    EXPECT_EQ(Boxes().size(), 1u) << "the message comes once, at load";
}

TEST_F(CTeamadminAPITest, ADamagedUserClientIsReportedWithTheBadFormatCode) {
    // The file has the right name but is no library, so it is found and then fails to load.
    writeTestFile(m_folder / (std::string("Teamlogin") + platform::kModuleSuffix), "not a library");
    CTeamadminAPI api(m_folder.path(), kLoginNo, " ");
    EXPECT_FALSE(api.IsUserClientLoaded());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Teamlogin.so加载失败 !\r\nErrorCode: 193"}));
}

TEST_F(CTeamadminAPITest, AnEmptyFolderLoadsTheUserClientBesideThisCodeNotFromTheSearchPath) {
    // The test program carries the loader, so its folder is the one searched,
    // where the real user client lies.
    CTeamadminAPI api({}, kLoginNo, " ");
    ASSERT_TRUE(api.IsUserClientLoaded());
    EXPECT_TRUE(Boxes().empty());
    // Setting the server and reading it back shows that the exports of the real client are bound,
    // not just that a file was loaded.
    EXPECT_EQ(api.SetServerInfo("collab.example", 7002), 1);
    std::string server;
    uint32_t port = 0;
    EXPECT_EQ(api.GetServerInfo(server, port), 1);
    EXPECT_EQ(server, "collab.example");
    EXPECT_EQ(port, 7002u);
}

}  // namespace
