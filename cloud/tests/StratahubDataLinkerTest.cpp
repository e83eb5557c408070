// The library's linker as a host program uses it, with a scripted user
// client in the library's folder and stand-ins for the management dialogs.
#include "TransferTestSupport.h"

#include "cloud/session/Login.h"
#include "cloud/session/ManagementDialogs.h"
#include "cloud/session/Session.h"
#include "cloud/session/StratahubDataLinker.h"
#include "collab/admin/CTeamadminAPI.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>


namespace {

using ResetFn = void (*)();
using GrantFn = void (*)(int);
using CallsFn = const char* (*)();

// The dialogs that ran, one line each: "<function>(<project>)".
std::string g_dialogsRun;

// Each recorder appends one line to g_dialogsRun, so a test can compare which dialogs ran, in what
// order and with which project id, as one string.
int32_t recordProjectDialog(void*) {
    g_dialogsRun += "project\n";
    return 1;
}
int32_t recordUserDialog(void*, const std::string& projectId) {
    g_dialogsRun += "users(" + projectId + ")\n";
    return 1;
}
// Answers 0 where the other recorders answer 1, so a test can tell whether RunFunc passes the
// dialog's result on; it answers 1 even for this one.
int32_t recordModelDialog(void*, const std::string& projectId) {
    g_dialogsRun += "models(" + projectId + ")\n";
    return 0;
}
int32_t recordTestDialog(void*) {
    g_dialogsRun += "test\n";
    return 1;
}

// Gives each test a private module folder, a scripted client library inside it, recorded message
// boxes and a dialog table of recorders. The linker itself belongs to the library and is shared by
// all tests, so its state has to be put back by hand.
class CRkStratahubDataLinkerTest : public ::testing::Test {
protected:
    // Builds the surroundings first and asks for the linker last. The client file must be in place
    // before a test calls Initialize, because that is when the linker loads it from
    // g_strModuleFolder.
    void SetUp() override {
        m_userFolders = std::make_unique<ScopedUserFolders>(m_folder.path());
        m_prompts = std::make_shared<platform::ScriptedPromptResponder>();
        m_sink = std::make_unique<platform::ScopedPromptSink>(m_prompts);
        m_savedModuleFolder = g_strModuleFolder;
        // Joining with an empty name leaves a separator at the end of the folder text.
        g_strModuleFolder = (m_folder / "").string();
        const std::filesystem::path client = m_folder / (std::string("Teamlogin") + platform::kModuleSuffix);
        std::filesystem::copy_file(
            platform::programFolder() / (std::string("ScriptedTeamlogin") + platform::kModuleSuffix), client);
        // The test opens the same file the linker will load. Both then share one loaded module, so
        // grants made here reach the linker and its calls show up in m_calls.
        m_client = platform::DynamicLibrary::open(client);
        ASSERT_TRUE(m_client);
        m_grant = m_client->function<GrantFn>("ScriptedTeamlogin_GrantFunction");
        m_calls = m_client->function<CallsFn>("ScriptedTeamlogin_Calls");
        ASSERT_TRUE(m_grant && m_calls);
        m_client->function<ResetFn>("ScriptedTeamlogin_Reset")();
        // Without a loader left over from an earlier test, a non-null pointer later proves that
        // Initialize made it.
        g_pTeamadminAPI.reset();
        g_dialogsRun.clear();
        // Only the stand-ins below: the library's own dialogs, which it
        // registers when it loads, would wait for a user.
        ManagementDialogTable& table = managementDialogs();
        table = ManagementDialogTable{};
        table.RunProjectMgrDialog = recordProjectDialog;
        table.RunProjectUserMgrDialog = recordUserDialog;
        table.RunModelMgrDialog = recordModelDialog;
        table.RunTestDialog = recordTestDialog;
        g_strProjectId = "P1";

        CRkPartDllLinker* linker = nullptr;
        ASSERT_EQ(_GetRkPartDllLinker(&linker), 1);
        m_linker = static_cast<CRkStratahubDataLinker*>(linker);
        // The same linker object comes back for every test, so a connected flag from an earlier
        // one would turn Initialize into a no-op.
        m_linker->m_bConnected = 0;
        CTeamadminInfo user{};
        SetInfoText(user.UserID, "U7");
        SetInfoText(user.UserName, "李工");
        SetInfoText(user.LoginName, "li");
        // Server and user are only handed to the linker here; the session globals take them over
        // when Initialize runs.
        m_linker->SetServer("10.0.0.5", 9100);
        m_linker->SetLoginUser(&user);
    }
    // Puts the process-wide state back: connection flag, loader, dialog table, server, project and
    // user. The prompt sink and the folder override are released last, after everything that was
    // set up under them.
    void TearDown() override {
        m_linker->m_bConnected = 0;
        g_pTeamadminAPI.reset();
        managementDialogs() = ManagementDialogTable{};
        _SetConinfo("", 0);
        g_strProjectId = "1";
        g_UserInfo = CTeamadminInfo{};
        g_strUserID.clear();
        g_strUserName.clear();
        g_strLoginName.clear();
        g_strUserPwd.clear();
        g_strModuleFolder = m_savedModuleFolder;
        m_sink.reset();
        m_userFolders.reset();
    }
    // Returns the message texts in GBK, to compare with the literals, and clears the record, so
    // each call covers just the boxes shown since the previous one.
    std::vector<std::string> TakeMessages() {
        std::vector<std::string> texts;
        for (const auto& box : m_prompts->messageBoxes()) texts.push_back(platform::wideToGbk(box.text));
        m_prompts->clear();
        return texts;
    }

    // Declared first and therefore destroyed last: the folder object outlives the handle to the
    // library that was copied into it.
    TestFolder m_folder;
    CRkStratahubDataLinker* m_linker = nullptr;
    std::unique_ptr<platform::DynamicLibrary> m_client;
    GrantFn m_grant = nullptr;
    CallsFn m_calls = nullptr;
    std::shared_ptr<platform::ScriptedPromptResponder> m_prompts;
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
    std::string m_savedModuleFolder;
    std::unique_ptr<ScopedUserFolders> m_userFolders;
};

TEST_F(CRkStratahubDataLinkerTest, TheSevenFunctionsAreDescribed) {
    struct Expected {
        const char* name;
        const char* description;
        const char* bitmap;
    } functions[] = {
        {"项目管理", "用于管理项目", "IDB_Project_MGR"},
        {"用户管理", "用于管理项目用户", "IDB_User_MGR"},
        {"模型管理", "用于管理BIM模型", "IDB_MODEL_MGR"},
        {"施工队管理", "用于管理施工队", "IDB_SGTEAM_MGR"},
        {"监测源管理", "用于管理监测数据源", "IDB_VENDER_MGR"},
        {"项目信息", "用于查看当前项目信息", "IDB_PRJ_INFO"},
        {"测试界面", "用于内部测试功能", "IDB_PRJ_INFO"},
    };
    ASSERT_EQ(m_linker->GetFuncCount(), 7);
    for (int32_t index = 0; index < 7; ++index) {
        PartFuncInfo info;
        // The function hands back the very record it was given to fill.
        ASSERT_EQ(m_linker->GetFuncInfo(&info, index), &info);
        EXPECT_EQ(info.m_strName, functions[index].name);
        EXPECT_EQ(info.m_strDescrip, functions[index].description);
        EXPECT_EQ(info.m_strBitmap, functions[index].bitmap);
        EXPECT_EQ(info.m_nRunKind, 1);
        EXPECT_EQ(info.m_nSubsystemId, 2);
        // Function numbers start at 1 while indexes start at 0. Rights are granted by number, so
        // m_grant(2) opens index 1.
        EXPECT_EQ(info.m_nFuncNo, index + 1);
        EXPECT_EQ(info.m_nAttr0 + info.m_nFlag + info.m_nSubCount, 0);
    }
    // One past the end and one below the start: the record is blanked rather than left alone,
    // which the stale name and number filled in beforehand make visible.
    for (int32_t index : {7, -1}) {
        PartFuncInfo info;
        info.m_strName = "stale";
        info.m_nFuncNo = 99;
        m_linker->GetFuncInfo(&info, index);
        EXPECT_EQ(info.m_strName, "");
        EXPECT_EQ(info.m_strBitmap, "");
        EXPECT_EQ(info.m_nFuncNo, 0);
        EXPECT_EQ(info.m_nRunKind, 0);
    }
    CRkPartDllLinker* again = nullptr;
    EXPECT_EQ(_GetRkPartDllLinker(&again), 1);
    EXPECT_EQ(again, m_linker);
    EXPECT_EQ(_GetRkPartDllLinker(nullptr), 0);
}

TEST_F(CRkStratahubDataLinkerTest, NothingRunsBeforeInitialize) {
    // Function number 2 is index 1, so its refusal below comes from the missing Initialize and not
    // from a missing right.
    m_grant(2);
    for (int32_t index : {0, 1, 6}) {
        EXPECT_EQ(m_linker->HasFuncRight(index), 0);
        EXPECT_EQ(m_linker->RunFunc(index, nullptr), 0);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{"对不起,您没有此项功能操作权限 !"});
    }
    EXPECT_EQ(m_linker->CreateFuncWindow(1), nullptr);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"对不起,您没有此项功能操作权限 !"});
    EXPECT_EQ(g_dialogsRun, "");
    EXPECT_EQ(g_pTeamadminAPI, nullptr);
}

TEST_F(CRkStratahubDataLinkerTest, InitializeTakesServerAndUserOnceWithTheClientFromTheLibraryFolder) {
    m_linker->Initialize();
    ASSERT_NE(g_pTeamadminAPI, nullptr);
    EXPECT_TRUE(g_pTeamadminAPI->IsUserClientLoaded());
    // Kept to compare addresses: a second Initialize has to leave the same loader in place.
    const CTeamadminAPI* loader = g_pTeamadminAPI.get();
    EXPECT_EQ(g_strServerName, "10.0.0.5");
    EXPECT_EQ(g_nServerPort, 9100);
    EXPECT_EQ(g_strUserID, "U7");
    EXPECT_EQ(g_strUserName, "李工");
    EXPECT_EQ(g_strLoginName, "li");
    EXPECT_EQ(GetInfoText(g_UserInfo.UserName), "李工");
    EXPECT_EQ(g_bLoggedIn, 0);
    EXPECT_EQ(std::string(m_calls()), "server(10.0.0.5,9100)\n");

    // A server set after the first Initialize stays with the linker. The globals keep the old
    // address and the client gets no second server call.
    m_linker->SetServer("other", 1);
    m_linker->Initialize();
    EXPECT_EQ(g_pTeamadminAPI.get(), loader);
    EXPECT_EQ(g_strServerName, "10.0.0.5");
    EXPECT_EQ(std::string(m_calls()), "server(10.0.0.5,9100)\n");
}

TEST_F(CRkStratahubDataLinkerTest, EachFunctionNeedsItsOwnRight) {
    m_linker->Initialize();
    m_grant(2);  // the project users
    m_grant(3);  // the models
    EXPECT_EQ(m_linker->RunFunc(1, nullptr), 1);
    EXPECT_EQ(m_linker->RunFunc(2, nullptr), 1) << "the dialog's own answer does not count";
    EXPECT_EQ(m_linker->RunFunc(0, nullptr), 0);
    EXPECT_EQ(m_linker->RunFunc(3, nullptr), 0);
    EXPECT_EQ(m_linker->RunFunc(7, nullptr), 0);
    EXPECT_EQ(g_dialogsRun, "users(P1)\nmodels(P1)\n");
    // Indexes 0, 3 and 7 were refused, with one box each.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>(3, "对不起,您没有此项功能操作权限 !"));
    // The client is asked for user, subsystem 2 and function number, in the order of the runs: 2,
    // 3, 1, 4. Index 7 leaves no line, so an index out of range is refused without asking.
    EXPECT_EQ(std::string(m_calls()),
              "server(10.0.0.5,9100)\nright(U7,2,2,0)\nright(U7,2,3,0)\nright(U7,2,1,0)\nright(U7,2,4,0)\n");

    // Without a dialog in the table the function still answers 1 and shows nothing.
    m_grant(5);
    EXPECT_EQ(m_linker->RunFunc(4, nullptr), 1);
    EXPECT_TRUE(TakeMessages().empty());
    // With the right granted, the null window comes without a message; before Initialize the same
    // null came with one.
    EXPECT_EQ(m_linker->CreateFuncWindow(4), nullptr);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(CRkStratahubDataLinkerTest, TheTestDialogAlsoNeedsTheDeveloperSetting) {
    m_linker->Initialize();
    m_grant(1);
    m_grant(7);
    // Shows that the client and the grants work, so the refusal of index 6 on the next line can
    // only come from the setting.
    EXPECT_EQ(m_linker->RunFunc(0, nullptr), 1);
    EXPECT_EQ(m_linker->RunFunc(6, nullptr), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"对不起,您没有此项功能操作权限 !"});
    const wchar_t* keyPath = L"Tarnel\\RkStratahub\\Sitevault";
    // The value 2 does not open the dialog but 1 does, so being present or non-zero is not enough.
    // The change takes effect without another Initialize.
    ASSERT_TRUE(platform::SettingsStore::user().setNumber(keyPath, L"DeveloperMode", 2));
    EXPECT_EQ(m_linker->HasFuncRight(6), 0);
    ASSERT_TRUE(platform::SettingsStore::user().setNumber(keyPath, L"DeveloperMode", 1));
    EXPECT_EQ(m_linker->RunFunc(6, nullptr), 1);
    EXPECT_EQ(g_dialogsRun, "project\ntest\n");
}

}  // namespace
