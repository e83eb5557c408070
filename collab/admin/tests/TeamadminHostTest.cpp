// A host program of the administration library, as one test: it lays the
// library out beside the test user client, loads "Teamadmin" by its file
// name, drives the part linker in its calling order (linker, server and
// user, initialisation, functions and their rights, pages) and embeds the
// users page in a window of its own. Requests go to a collaboration test
// server on loopback whose database holds the users.

#include "collab/admin/CRkPartDllLinker.h"
#include "collab/common/CTeamadminInfo.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "net/call/tests/support/PeerSqlEngine.h"
#include "net/call/tests/support/PeerUserTables.h"

#include "platform/draw/QtText.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/UiApplication.h"

#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The library copied into `folder` (it finds its user client in its own
// folder, symbolic links resolved), beside links to every other module of the
// program's folder, with the test user client standing for the user client.
void LayOutLibrary(const std::filesystem::path& folder) {
    const std::string suffix = platform::kModuleSuffix;
    for (const auto& entry : std::filesystem::directory_iterator(platform::programFolder())) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        if (name == "Teamlogin" + suffix) continue;
        if (name == "Teamadmin" + suffix)
            std::filesystem::copy_file(entry.path(), folder / name);
        else
            std::filesystem::create_symlink(entry.path(), folder / name);
    }
    std::filesystem::create_symlink(platform::programFolder() / ("TestTeamloginComplete" + suffix),
                                    folder / ("Teamlogin" + suffix));
}

TEST(TeamadminHost, ShowsTheUsersPageOfTheLoadedLibrary) {
    const auto responder = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink(responder);
    ASSERT_TRUE(platform::ui::ensureApplication());

    TestFolder folder;
    netcalltest::PeerSqlEngine engine((folder.path() / "server.db3").string());
    ASSERT_TRUE(netcalltest::CreateUserTables(engine));
    // The server's database holds UTF-8 texts.
    ASSERT_EQ(engine.Execute(platform::gbkToUtf8("INSERT INTO CoUser (SU_UserID, SU_UserCode, SU_UserName, SU_LoginName, SU_UserPwd, "
                             "SU_UserDescrip, SU_IsDel) VALUES ('U1', 'C1', '张三', 'zs', '', '', 0), "
                             "('U2', 'C2', '李四', 'ls', '', '', 0)")),
              2);
    netcalltest::NetCallPeerSession session(folder.path(), engine);
    ASSERT_TRUE(session.Start());
    session.Peer().SetHandler([&engine](const collabtest::PeerRequest& request) {
        if (request.MsgId() == 1025)  // the user type: 0, every page editable
            return collabtest::MakeReply(collabtest::ReplyImage(1025).Text("0").Image());
        return netcalltest::AnswerNetCallRequest(engine, request);
    });

    const std::filesystem::path libraryFolder = folder.path() / "host";
    std::filesystem::create_directories(libraryFolder);
    LayOutLibrary(libraryFolder);
    std::string error;
    const auto library = platform::DynamicLibrary::openFromFolder(
        libraryFolder, std::string("Teamadmin") + platform::kModuleSuffix, &error);
    ASSERT_TRUE(library) << error;
    // The library stays loaded for the rest of the process, as in its host
    // program: Qt keeps the types it registered (the column alignment of its
    // lists among them) and would read them from an unloaded copy when the
    // test runs again and loads a new copy.
    ASSERT_NE(::dlopen(library->path().c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE), nullptr);
    const auto userClient = platform::DynamicLibrary::open(libraryFolder / ("Teamlogin" + std::string(platform::kModuleSuffix)));
    ASSERT_TRUE(userClient);
    userClient->function<void (*)(int)>("TestTeamlogin_ScriptFuncRight")(1);

    const auto getLinker = library->function<int32_t (*)(CRkPartDllLinker**)>("_GetRkPartDllLinker");
    ASSERT_NE(getLinker, nullptr);
    CRkPartDllLinker* linker = nullptr;
    ASSERT_EQ(getLinker(&linker), 1);
    CRkPartDllLinker* again = nullptr;
    getLinker(&again);
    EXPECT_EQ(again, linker) << "one linker";

    CTeamadminInfo user{};
    SetInfoText(user.UserID, "U1");
    SetInfoText(user.UserName, "张三");
    linker->SetServer("127.0.0.1", session.Peer().Port());
    linker->SetLoginUser(&user);
    linker->Initialize();
    ASSERT_EQ(linker->GetFuncCount(), 3);
    std::vector<std::string> names;
    for (int32_t i = 0; i < linker->GetFuncCount(); ++i) {
        PartFuncInfo info;
        names.push_back(linker->GetFuncInfo(&info, i)->m_strName);
        EXPECT_EQ(linker->HasFuncRight(i), 1) << i;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"用户管理", "部门管理", "权限管理"}));

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* page = static_cast<QWidget*>(linker->CreateFuncWindow(0));
    ASSERT_NE(page, nullptr);
    page->setParent(&window, Qt::Widget);
    layout->addWidget(page);
    page->show();
    window.resize(900, 600);
    window.show();

    auto* list = page->findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        shown.push_back(platform::draw::gbkFromQString(list->topLevelItem(i)->text(2)));
    EXPECT_EQ(shown, (std::vector<std::string>{"张三", "李四"}));
    EXPECT_EQ(linker->RefreshFunc(0), 1);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    linker->HideFuncWindows();
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(responder->messageBoxes().empty());

    // The page stays the library's: it leaves the host's window before that goes.
    page->setParent(nullptr);
    userClient->function<void (*)(int)>("TestTeamlogin_ScriptFuncRight")(-1);
}

}  // namespace
