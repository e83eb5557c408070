/*
 * Runs the program's whole start-up and shut-down against a throwaway install folder and checks
 * what was loaded, messaged and freed, and in which order. A test copies built modules in under
 * the names the start-up code looks for, writes the lists, calls hvInitialize, and compares the
 * events recorded by the modules with an expected sequence. The client, the registry and the event
 * record belong to the process, not to a test, so each hvInitialize is paired with hvUninitialize
 * and the fixture puts the client's paths back.
 */
#include "StartupTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvGloPathManger.h"
#include "database/HvRxClient.h"
#include "database/KtLogger.h"
#include "database/RkDbObject.h"
#include "database/RkDynamicLinker.h"
#include "database/RkGsClient.h"
#include "database/RkGsManager.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::wstring wide(const fs::path& path) { return platform::utf8ToWide(path.string()); }

// The stream closes on return, so the whole text is in the file before hvInitialize reads it.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// An install folder made for one test: <temp>/prog/bin holds the fake
// graphics library, the test modules and the three lists; the host client's
// folders and the program's file point there while the test runs.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs going on side by side apart. Tests within one process get
        // the same path, hence the removal before the folder is made.
        mRoot = fs::temp_directory_path() / ("murovantex-install-" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        mBin = mRoot / "prog" / "bin";
        fs::create_directories(mBin);
        HvRxClient* client = getHvRxClient();
        // Must be read before InitPath replaces it. The two parts are joined without a separator,
        // so DllPath() has to end in one for TearDown to restore the right path.
        mOriginalPath = std::wstring(client->DllPath()) + client->DllName();
        // Neither this file nor Strataview is ever created; the paths only tell start-up where to
        // look and how the lists are named, for example Murovantex.so plus ".dlcfg".
        client->InitPath(wide(mBin / "Murovantex.so").c_str());
        client->setProgramPath(mBin / "Strataview");
        startupEvents().clear();
    }

    void TearDown() override {
        HvRxClient* client = getHvRxClient();
        client->InitPath(mOriginalPath.c_str());
        client->setProgramPath({});
        // With an error code remove_all reports failure instead of throwing, so a leftover file
        // can't break the teardown.
        std::error_code error;
        fs::remove_all(mRoot, error);
    }

    // copy_file throws if the built module is missing or the name is already taken, which fails
    // the test at once.
    void install(const char* built, const char* name) { fs::copy_file(platform::programFolder() / built, mBin / name); }

    // The events of one kind (0 loaded, 1 and 2 messages, 3 unloaded) as "module event".
    std::vector<std::wstring> lifeEvents() const {
        std::vector<std::wstring> out;
        for (const StartupEvent& e : startupEvents())
            if (e.event <= 3) out.push_back(e.module + L" " + std::to_wstring(e.event));
        return out;
    }

    fs::path mRoot;
    fs::path mBin;
    std::wstring mOriginalPath;
};

}  // namespace

TEST_F(StartupTest, LoadsAndUnloadsEverythingInOrder) {
    install("MurovantexTestVistacore.so", "Vistacore.so");
    install("MurovantexTestGraphicsPart.so", "gfxpart.so");
    install("MurovantexTestLogger.so", "logger.so");
    install("MurovantexTestModuleA.so", "moda.so");
    install("MurovantexTestModuleB.so", "modb.so");
    writeText(mBin / "Vistacore.so.dlcfg", "gfxpart.so\ngfxpart.so\n");
    writeText(mBin / "Murovantex.so.dlcfg", "logger.so\nmoda.so\n");
    // moda.so stands in both lists, yet "moda 0" and "moda 1" are expected once: the program's
    // list adds only modb.so.
    writeText(mBin / "Strataview.dlcfg", "moda.so\nmodb.so\n");

    hvInitialize(nullptr);
    HvRxClient* client = getHvRxClient();

    // Graphics list loaded plainly (the repeated name twice), then the graphics
    // library, then the library's list and the program's list with message 1.
    const std::vector<std::wstring> loaded = {L"gfxpart 0", L"vistacore 0", L"logger 0", L"logger 1",
                                              L"moda 0",    L"moda 1",      L"modb 0",   L"modb 1"};
    EXPECT_EQ(lifeEvents(), loaded);
    const RkDynamicLinker* plain = client->graphicsClient()->plainLinker();
    // The repeated gfxpart.so gives two entries, both with a handle, but one load event.
    ASSERT_EQ(plain->moduleCount(), 2);
    EXPECT_NE(plain->moduleAt(0)->handle, nullptr);
    EXPECT_NE(plain->moduleAt(1)->handle, nullptr);
    ASSERT_NE(client->graphicsClient()->firstGraphicsLibrary(), nullptr);
    EXPECT_NE(client->graphicsClient()->firstGraphicsLibrary()->GetRunClassView(), nullptr);

    // Paths, classes and the working database.
    EXPECT_EQ(std::wstring(hvGetPluginsIniPath()), wide(mBin / "Murovantex.so.dlcfg"));
    // Compared as plain text, so the doubled slash and the unresolved ".." are part of the
    // expected value.
    EXPECT_EQ(std::wstring(hvGetDataForTestPath()), wide(mBin) + L"//../data/");
    EXPECT_EQ(std::wstring(hvGetClientPath()), wide(mRoot / "prog") + L"/");
    auto* classes = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ClassDictionary"));
    ASSERT_NE(classes, nullptr);
    for (const wchar_t* name : {L"HvRxServicePrototype", L"HvRxService", L"RkDbObject", L"HvDbBlockTableRecord",
                                L"KtLogger", L"CLoggerWrapper"})
        EXPECT_NE(classes->at(name), nullptr) << name;
    ASSERT_NE(client->workingDatabase(), nullptr);
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), client->workingDatabase());

    // The logging module's class makes the loggers.
    KtLogger* oper = KtLogger::getOperationLogger();
    // A class other than KtLogger's own shows that the logger came from a derived class.
    EXPECT_NE(oper->isA(), KtLogger::desc());
    oper->log(KtLog::kOper, __FILE__, __LINE__, __func__, L"started %d", 1);

    // A document's graphics manager binds the loaded library.
    RkGsImpManager manager;
    ASSERT_TRUE(manager.bind(client->graphicsClient()->firstGraphicsLibrary()));
    // The manager outlives hvUninitialize in this scope, so it has to let go of the library before
    // that call unloads it.
    manager.unbind();

    // Drops the load events, leaving only those of the shut-down to compare.
    startupEvents().clear();
    hvUninitialize();
    // Message 2: program list, then library list, each last first; then the
    // modules are freed in the same order, then the graphics library and its list.
    const std::vector<std::wstring> unloaded = {L"modb 2",   L"moda 2",      L"logger 2", L"modb 3",
                                                L"moda 3",   L"logger 3",    L"vistacore 3", L"gfxpart 3"};
    EXPECT_EQ(lifeEvents(), unloaded);
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), nullptr);
    EXPECT_EQ(client->workingDatabase(), nullptr);
    EXPECT_EQ(client->privateLinker(), nullptr);
    EXPECT_EQ(hvrxSysRegistry()->count(), 0);
    EXPECT_EQ(client->graphicsClient()->graphicsLibraryCount(), 0);
    EXPECT_EQ(KtLogger::loggerCount(), 0);
}

// The library can be opened but lacks the view class, so it is loaded (0) and freed again (3)
// within hvInitialize, and no graphics library stays registered.
TEST_F(StartupTest, AGraphicsLibraryWithoutItsViewClassIsFreedAgain) {
    install("MurovantexTestVistacorePartial.so", "Vistacore.so");
    testing::internal::CaptureStderr();
    hvInitialize(nullptr);
    std::string output = testing::internal::GetCapturedStderr();
    // The failure text follows the full path directly, with no space; the Chinese words mean
    // "loading failed".
    EXPECT_NE(output.find(platform::wideToUtf8(wide(mBin / "Vistacore.so")) + "****************************加载失败！"),
              std::string::npos)
        << output;
    EXPECT_EQ(getHvRxClient()->graphicsClient()->firstGraphicsLibrary(), nullptr);
    const std::vector<std::wstring> events = {L"vistacore 0", L"vistacore 3"};
    EXPECT_EQ(lifeEvents(), events);
    // Start-up goes on without lists and without graphics.
    EXPECT_NE(getHvRxClient()->workingDatabase(), nullptr);
    hvUninitialize();
    EXPECT_EQ(hvrxSysRegistry()->count(), 0);
}

// A missing graphics library is reported on stderr but doesn't stop start-up, and the private
// linker exists even with no list to fill it.
TEST_F(StartupTest, NoListsAndNoGraphicsLibrary) {
    testing::internal::CaptureStderr();
    hvInitialize(nullptr);
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("加载失败"), std::string::npos);
    EXPECT_TRUE(startupEvents().empty());
    EXPECT_NE(getHvRxClient()->privateLinker(), nullptr);
    EXPECT_NE(getHvRxClient()->workingDatabase(), nullptr);
    hvUninitialize();
    // A second round in the same process shows that shut-down leaves nothing behind that blocks a
    // new start. It runs outside the capture, so its failure message appears in the test output.
    hvInitialize(nullptr);
    EXPECT_NE(getHvRxClient()->workingDatabase(), nullptr);
    hvUninitialize();
    EXPECT_EQ(hvrxSysRegistry()->count(), 0);
}
