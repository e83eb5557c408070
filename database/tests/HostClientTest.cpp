/*
 * Tests the start-up side of the program: deriving folders from the module path, storing
 * process-wide paths, loading listed libraries and binding a graphics class factory. The path
 * tests mostly compare plain strings, while the folder and linker tests work on real files in a
 * temporary folder. The graphics test replaces the factory with a recorder, so the order of the
 * manager's calls can be compared with a fixed list. Path settings and the factory pointer are
 * shared state, which their tests reset at the end.
 */
#include "database/HvGloPathManger.h"
#include "database/HvRxClient.h"
#include "database/HvRxService.h"
#include "database/MyClient.h"
#include "database/RkDynamicLinker.h"
#include "database/RkGsClassFactory.h"
#include "database/RkGsClient.h"
#include "database/RkGsManager.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::wstring wide(const fs::path& path) { return platform::utf8ToWide(path.string()); }

// A fresh folder under the temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // The process id separates test programs running at the same time, and the counter
        // separates folders within one process.
        mPath = fs::temp_directory_path() /
                ("murovantex-startup-" + std::to_string(::getpid()) + "-" + std::to_string(sCounter++));
        // A crashed earlier run with the same process id may have left files here, which would
        // upset the checks for missing folders.
        fs::remove_all(mPath);
        fs::create_directories(mPath);
    }
    ~TempFolder() {
        // The overload with an error code does not report failures by throwing; an exception
        // leaving a destructor would end the program.
        std::error_code error;
        fs::remove_all(mPath, error);
    }
    const fs::path& path() const { return mPath; }

private:
    static inline int sCounter = 0;
    fs::path mPath;
};

void writeText(const fs::path& path, const std::string& text) {
    // Binary mode keeps line ends exactly as given. The stream closes on return, so the text can
    // be read back right after the call.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

TEST(MyClientTest, FoldersFollowTheModulePath) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* client;
        const wchar_t* sys;
        const wchar_t* update;
    };
    // The path is split after its last separator, and the client folder is the one above.
    // "/opt/p/bin/Murovantex.so" gives "/opt/p/bin/", then "/opt/p/", to which "sys/" is added.
    // The added names end in a forward slash even after backslashes, hence the mixed
    // "C:\\Prog\\sys/".
    const Case cases[] = {
        {L"/opt/p/bin/Murovantex.so", L"/opt/p/bin/", L"Murovantex.so", L"/opt/p/", L"/opt/p/sys/",
         L"/opt/p/bin/serverupdate/"},
        {L"C:\\Prog\\bin\\Murovantex.dll", L"C:\\Prog\\bin\\", L"Murovantex.dll", L"C:\\Prog\\", L"C:\\Prog\\sys/",
         L"C:\\Prog\\bin\\serverupdate/"},
        // A folder given with its trailing separator gives the same folders and no name.
        {L"/opt/p/bin/", L"/opt/p/bin/", L"", L"/opt/p/", L"/opt/p/sys/", L"/opt/p/bin/serverupdate/"},
        // A module in the root folder: empty client path, relative folders.
        {L"/Murovantex.so", L"/", L"Murovantex.so", L"", L"sys/", L"/serverupdate/"},
        {L"Murovantex.so", L"", L"Murovantex.so", L"", L"sys/", L"serverupdate/"},
    };
    for (const Case& c : cases) {
        MyClient client;
        client.InitPath(c.path);
        EXPECT_STREQ(client.DllPath(), c.folder) << c.path;
        EXPECT_STREQ(client.ArxName(), c.name) << c.path;
        EXPECT_STREQ(client.ClientPath(), c.client) << c.path;
        EXPECT_STREQ(client.SysPath(), c.sys) << c.path;
        EXPECT_STREQ(client.UpdatePath(), c.update) << c.path;
    }
    MyClient client;
    client.InitPath(L"/opt/p/bin/Murovantex.so");
    EXPECT_STREQ(client.ConfigPath(), L"/opt/p/config/");
    EXPECT_STREQ(client.DownloadPath(), L"/opt/p/download/");
    EXPECT_STREQ(client.TempPath(), L"/opt/p/temp/");
    // The backup folder hangs on the work path, not on the module path. It is relative until a
    // work path is set, and follows it without another InitPath.
    EXPECT_STREQ(client.BakPath(), L"serverbak/");
    client.SetWorkPath(L"/w/");
    EXPECT_STREQ(client.BakPath(), L"/w/serverbak/");
    EXPECT_STREQ(client.WorkPath(), L"/w/");
}

TEST(MyClientTest, OverlongPathsAreCutToTheirFields) {
    std::wstring longName(100, L'n');
    // The folder part is 3 + 600 + 1 = 604 characters and the name 100, so both exceed the limits
    // of 511 and 63 checked below. The update path must stay within its limit although a further
    // folder name is added.
    std::wstring longPath = L"/a/" + std::wstring(600, L'f') + L"/" + longName;
    MyClient client;
    client.InitPath(longPath.c_str());
    EXPECT_LE(std::wcslen(client.DllPath()), 511u);
    EXPECT_LE(std::wcslen(client.ArxName()), 63u);
    EXPECT_LE(std::wcslen(client.UpdatePath()), 511u);
}

TEST(MyClientTest, HostClientFoldersComeFromTheLibraryFile) {
    HvRxClient* client = getHvRxClient();
    // The address of a function inside the library leads to the file it was loaded from, which
    // gives the expected folders independently of the client.
    fs::path library = platform::modulePathOf(reinterpret_cast<const void*>(&hvInitialize));
    EXPECT_EQ(library.filename(), "Murovantex.so");
    EXPECT_EQ(std::wstring(client->DllPath()), wide(library.parent_path()) + L"/");
    EXPECT_STREQ(client->DllName(), L"Murovantex.so");
    EXPECT_EQ(std::wstring(client->ClientPath()), wide(library.parent_path().parent_path()) + L"/");
}

TEST(MyClientTest, CreatePathMakesTheMissingFolders) {
    TempFolder temp;
    MyClient client;
    // Neither the module nor "prog" exists. The path is only taken apart as text, and CreatePath
    // has to make the parent folder too.
    client.InitPath(wide(temp.path() / "prog" / "bin" / "Murovantex.so").c_str());
    client.CreatePath();
    for (const char* name : {"config", "temp", "download"}) EXPECT_TRUE(fs::is_directory(temp.path() / "prog" / name)) << name;
    EXPECT_FALSE(fs::exists(temp.path() / "prog" / "sys"));
}

TEST(PathHelpersTest, LastIndexMakeFolderAndFileName) {
    EXPECT_EQ(hvLastIndexOf(L"", L'/'), -1);
    EXPECT_EQ(hvLastIndexOf(L"abc", L'/'), -1);
    EXPECT_EQ(hvLastIndexOf(nullptr, L'/'), -1);
    // Positions count from zero: the underscores of "a_b_c" are at 1 and 3, and the last one wins.
    // No match, empty text and null all give -1.
    EXPECT_EQ(hvLastIndexOf(L"a_b_c", L'_'), 3);
    EXPECT_EQ(hvFileNamePart(L"/prog/tex/a.jpg"), L"a.jpg");
    EXPECT_EQ(hvFileNamePart(L"C:\\Prog\\tex\\a.jpg"), L"a.jpg");
    EXPECT_EQ(hvFileNamePart(L"a.jpg"), L"a.jpg");
    EXPECT_EQ(hvFileNamePart(L"/prog/"), L"");
    EXPECT_EQ(hvFileNamePart(L""), L"");

    TempFolder temp;
    std::wstring base = wide(temp.path());
    EXPECT_EQ(hvMakeFolderPath((base + L"/temp/").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(temp.path() / "temp"));
    // A last part without a separator is only tested.
    EXPECT_EQ(hvMakeFolderPath((base + L"/a/b").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(temp.path() / "a"));
    EXPECT_FALSE(fs::exists(temp.path() / "a" / "b"));
    // The same call now answers 1, so the result tells whether the whole path exists, not whether
    // something was created.
    fs::create_directory(temp.path() / "a" / "b");
    EXPECT_EQ(hvMakeFolderPath((base + L"/a/b").c_str()), 1);
}

TEST(PathManagerTest, PathsAndTheModelFolder) {
    hvSetSysHvbPath(L"/data/models/site.hvb");
    EXPECT_STREQ(hvGetSysHvbPath(), L"/data/models/site.hvb");
    // This getter changes state: it cuts the stored path after its last separator, so the plain
    // getter returns the folder from then on. A path without a separator stays as it is.
    EXPECT_STREQ(hvGetSysHvbPath2(), L"/data/models/");
    EXPECT_STREQ(hvGetSysHvbPath(), L"/data/models/");
    hvSetSysHvbPath(L"site.hvb");
    EXPECT_STREQ(hvGetSysHvbPath2(), L"site.hvb");

    hvSetPluginsPath(L"/p/");
    hvSetSysTexLibPath(L"/t/");
    hvSetDataForTestPath(L"/d/");
    hvSetWorkPath(L"/w/");
    EXPECT_STREQ(hvGetPluginsPath(), L"/p/");
    EXPECT_STREQ(hvGetSysTexLibPath(), L"/t/");
    EXPECT_STREQ(hvGetDataForTestPath(), L"/d/");
    EXPECT_STREQ(hvGetWorkPath(), L"/w/");
    std::wstring longPath(700, L'x');
    hvSetSysHvbPath(longPath.c_str());
    EXPECT_EQ(std::wcslen(hvGetSysHvbPath()), 511u);
    // Clears the process-wide paths, so that values set here do not reach later tests.
    GetOrCreateHvGloPathManger()->InitData();
    EXPECT_STREQ(hvGetPluginsPath(), L"");
    EXPECT_STREQ(hvGetSysHvbPath(), L"");
}

TEST(ServiceFunctionsTest, KeepNothing) {
    // Registering yields null, and asking for the same name straight afterwards still answers
    // false.
    EXPECT_EQ(hvrxRegisterService(L"svc"), nullptr);
    EXPECT_FALSE(hvrxServiceIsRegistered(L"svc"));
    EXPECT_FALSE(hvrxRegisterAppMDIAware(nullptr));
    EXPECT_FALSE(hvrxUnlockApplication(nullptr));
    // Without a registry loader the wrappers do nothing.
    EXPECT_FALSE(hvrxLoadModule(L"/x.so", false, false));
    EXPECT_FALSE(hvrxUnloadApp(L"x.so", false));
}

TEST(PlainLinkerTest, LoadsListedNamesFromTheListFolderOnly) {
    TempFolder temp;
    fs::copy_file(platform::programFolder() / "MurovantexTestGraphicsPart.so", temp.path() / "part.so");
    // Four entries follow the section line: a good name, its repeat, a file that does not exist
    // and a name that leaves the folder. Every entry gets a record, loaded or not, so the count is
    // 4 and the indexes follow the list order.
    writeText(temp.path() / "gfx.dlcfg", "[modules]\npart.so\npart.so\nmissing.so\n../part.so\n");
    RkDynamicLinker linker;
    EXPECT_FALSE(linker.loadModuleList(wide(temp.path() / "none.dlcfg").c_str()));
    ASSERT_TRUE(linker.loadModuleList(wide(temp.path() / "gfx.dlcfg").c_str()));
    ASSERT_EQ(linker.moduleCount(), 4);
    EXPECT_NE(linker.moduleAt(0)->handle, nullptr);
    EXPECT_NE(linker.moduleAt(1)->handle, nullptr);
    EXPECT_EQ(linker.moduleAt(2)->handle, nullptr);
    EXPECT_FALSE(linker.moduleAt(2)->errorText.empty());
    EXPECT_EQ(linker.moduleAt(3)->handle, nullptr);
    // The file ../part.so is refused for its form, as the error text shows, and not merely because
    // it cannot be found.
    EXPECT_NE(linker.moduleAt(3)->errorText.find(L"plain file name"), std::wstring::npos);
    EXPECT_EQ(linker.moduleAt(4), nullptr);

    // A bare name is refused here and leaves no record. The full path on the next line therefore
    // lands at index 4, and the count below is 5.
    EXPECT_FALSE(linker.loadModule(L"part.so"));
    EXPECT_TRUE(linker.loadModule(wide(temp.path() / "part.so").c_str()));
    EXPECT_EQ(linker.moduleAt(4)->fileName, L"part.so");

    // With false the libraries are released but their records stay, with null handles. With true
    // the records go as well.
    linker.unloadAll(false);
    EXPECT_EQ(linker.moduleCount(), 5);
    for (int32_t i = 0; i < linker.moduleCount(); ++i) EXPECT_EQ(linker.moduleAt(i)->handle, nullptr);
    linker.unloadAll(true);
    EXPECT_EQ(linker.moduleCount(), 0);
}

namespace {

// A class factory handing out marker addresses and recording its calls.
class MarkerFactory : public RkGsClassFactory {
public:
    std::vector<std::string> calls;
    // The addresses of these bytes stand in for graphics objects. No object is constructed there,
    // so they may be passed on and compared but not used.
    char markers[8] = {};
    int next = 0;

    RkGsModel* createModel(void*, void*, void*, void*) override { return made<RkGsModel>("createModel"); }
    int deleteModel(RkGsModel*) override { return record("deleteModel"); }
    RkGsView* createView(void*, void*) override { return made<RkGsView>("createView"); }
    int deleteView(RkGsView*) override { return record("deleteView"); }
    RkGsDevice* createDevice(void*, int) override { return made<RkGsDevice>("createDevice"); }
    RkGsDevice* createOffscreenDevice() override { return made<RkGsDevice>("createOffscreenDevice"); }
    int deleteDevice(RkGsDevice* device) override {
        // The distance from the start of the array gives back the index handed out, so a log entry
        // names the device: &markers[2] becomes "deleteDevice 2".
        return record("deleteDevice " + std::to_string(reinterpret_cast<char*>(device) - markers));
    }
    RkGsUtils* createUtils() override { return made<RkGsUtils>("createUtils"); }
    int deleteUtils(RkGsUtils*) override { return record("deleteUtils"); }

private:
    template <typename T>
    T* made(const std::string& call) {
        // One counter serves all kinds of object, so the numbers also show creation order. After
        // eight objects addresses repeat; the test below makes five.
        int index = next++ % 8;
        calls.push_back(call + " " + std::to_string(index));
        return reinterpret_cast<T*>(&markers[index]);
    }
    int record(const std::string& call) {
        calls.push_back(call);
        return 0;
    }
};

// The creation callback takes no arguments, so the factory reaches it through this global, which
// must be set before bind.
MarkerFactory* gFactory = nullptr;
int gDeletedFactories = 0;

RkGsClassFactory* createMarkerFactory() { return gFactory; }
RkGsClassFactory* createNoFactory() { return nullptr; }
// Counts instead of deleting, because the factory is a local variable of the test.
void deleteMarkerFactory(RkGsClassFactory*) { ++gDeletedFactories; }

}  // namespace

TEST(GraphicsManagerTest, MakesAndDeletesThroughTheFactory) {
    RkGsImpManager unbound;
    EXPECT_EQ(unbound.createModel(), nullptr);
    EXPECT_EQ(unbound.createDevice(nullptr), nullptr);
    EXPECT_FALSE(unbound.bind(nullptr));

    MarkerFactory factory;
    gFactory = &factory;
    gDeletedFactories = 0;
    RkGsSysInfo library;
    library.setCreateClassFactory(&createMarkerFactory);
    library.setDeleteClassFactory(&deleteMarkerFactory);

    RkGsImpManager manager;
    ASSERT_TRUE(manager.bind(&library));
    EXPECT_EQ(manager.classFactory(), &factory);
    EXPECT_NE(manager.utils(), nullptr);
    EXPECT_EQ(manager.createView(), nullptr);  // no model yet
    RkGsDevice* first = manager.createDevice(nullptr);
    // A manager keeps one device: the second request deletes the first before creating its
    // successor, as the log confirms. The old pointer is good for comparison only.
    RkGsDevice* second = manager.createDevice(nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(manager.device(), second);
    ASSERT_NE(manager.createModel(), nullptr);
    EXPECT_NE(manager.createView(), nullptr);
    // Deleting the current device also clears the manager's own pointer, so unbind does not delete
    // it a second time.
    manager.deleteDevice(second);
    EXPECT_EQ(manager.device(), nullptr);
    manager.unbind();
    EXPECT_EQ(manager.classFactory(), nullptr);
    EXPECT_EQ(manager.utils(), nullptr);
    EXPECT_EQ(gDeletedFactories, 1);

    // The refused createView leaves no entry, since the factory is not asked without a model.
    // Unbinding adds deleteUtils, but no entry for the model or the view.
    const std::vector<std::string> expected = {"createUtils 0",  "createDevice 1", "deleteDevice 1", "createDevice 2",
                                               "createModel 3",  "createView 4",   "deleteDevice 2", "deleteUtils"};
    EXPECT_EQ(factory.calls, expected);

    // The library still offers a creation function, but it returns null; bind must then fail and
    // leave the manager unable to create anything.
    library.setCreateClassFactory(&createNoFactory);
    RkGsImpManager withoutFactory;
    EXPECT_FALSE(withoutFactory.bind(&library));
    EXPECT_EQ(withoutFactory.createModel(), nullptr);
    // The factory dies with this test, so the global must not keep its address.
    gFactory = nullptr;
}
