// The library's entry points as the database library loads them, the class
// factory and the graphics utilities.
#include "GraphicsTestSupport.h"

#include "database/HvDbDatabase.h"
#include "database/HvRxClient.h"
#include "database/RkGsClient.h"
#include "database/RkGsModel.h"
#include "database/RkGsUtils.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgUtils.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/gs_osg/Vistacore.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <filesystem>
#include <memory>
#include <type_traits>
#include <unistd.h>

namespace {

static_assert(!std::is_copy_constructible_v<RkGsOsgModel> && !std::is_copy_assignable_v<RkGsOsgModel>);
static_assert(!std::is_copy_constructible_v<RkGsOsgUtils> && !std::is_copy_assignable_v<RkGsOsgUtils>);

using EntryTest = SessionTest;

TEST_F(EntryTest, DatabaseLoadsTheLibraryByItsNameWithItsThreeEntryPoints) {
    RkGsSysInfo* library = getHvRxClient()->graphicsClient()->firstGraphicsLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(std::filesystem::path(library->path()).filename(), "Vistacore.so");
    // The record hands out this library's own view class record, the same each time.
    void* record = library->GetRunClassView();
    EXPECT_EQ(record, GetRunClassView());
    EXPECT_EQ(record, library->GetRunClassView());
    EXPECT_EQ(std::wstring(static_cast<RkVnViewClassRecord*>(record)->className), L"CRKVNViewKernelGs");

    RkGsClassFactory* factory = library->CreateClassFactory();
    ASSERT_NE(factory, nullptr);
    RkGsModel* model = factory->createModel(nullptr, nullptr, nullptr, nullptr);
    RkGsUtils* utils = factory->createUtils();
    EXPECT_NE(dynamic_cast<RkGsOsgModel*>(model), nullptr);
    ASSERT_NE(dynamic_cast<RkGsOsgUtils*>(utils), nullptr);
    EXPECT_EQ(utils->GetFileVersion(), 0);
    utils->SetFileVersion(1);
    EXPECT_EQ(utils->GetFileVersion(), 1);
    // The utilities own the handlers' status control: one, the same each time.
    CStatusControl* status = utils->GetStatusHandlesControl();
    EXPECT_NE(dynamic_cast<CHandleStatusControl*>(status), nullptr);
    EXPECT_EQ(utils->GetStatusHandlesControl(), status);
    // Views and devices of this library; an off-screen device is marked so.
    RkGsView* view = factory->createView(nullptr, nullptr);
    RkGsDevice* offscreen = factory->createOffscreenDevice();
    EXPECT_NE(dynamic_cast<RkGsOsgView*>(view), nullptr);
    ASSERT_NE(dynamic_cast<RkGsOsgDevice*>(offscreen), nullptr);
    EXPECT_TRUE(static_cast<RkGsOsgDevice*>(offscreen)->isOffscreen());
    EXPECT_EQ(factory->deleteView(view), 0);
    EXPECT_EQ(factory->deleteDevice(offscreen), 0);
    EXPECT_EQ(factory->deleteModel(model), 0);
    EXPECT_EQ(factory->deleteUtils(utils), 0);
    // Null deletes do nothing.
    EXPECT_EQ(factory->deleteModel(nullptr), 0);
    EXPECT_EQ(factory->deleteUtils(nullptr), 0);
    EXPECT_EQ(factory->deleteView(nullptr), 0);
    EXPECT_EQ(factory->deleteDevice(nullptr), 0);
    library->DeleteClassFactory(factory);
    library->DeleteClassFactory(nullptr);
}

TEST_F(EntryTest, TheWorkingDatabaseHasTheSessionsSceneModel) {
    EXPECT_EQ(db()->gsModel(), mSession->model());
    EXPECT_EQ(mSession->model()->GetGsModelRoot(), root());
}

// Without the graphics library beside the database library the session
// says so instead of starting.
TEST(SessionWithoutLibraryTest, ReportsTheMissingLibrary) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vistacore-missing-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    HvRxClient* client = getHvRxClient();
    const std::wstring original = std::wstring(client->DllPath()) + client->DllName();
    client->InitPath(platform::utf8ToWide((folder / "Murovantex.so").string()).c_str());
    {
        ModelSession session(renderModelProgram());
        EXPECT_FALSE(session.ready());
        EXPECT_NE(session.error().find("Vistacore.so could not be loaded"), std::string::npos) << session.error();
    }
    client->InitPath(original.c_str());
    fs::remove_all(folder);
}

}  // namespace
