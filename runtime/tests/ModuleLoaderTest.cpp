/*
 * Runs the module loader on real shared libraries, copied into a temporary folder, and on list
 * files written for each case. The test modules find a RecordingLog in the service dictionary and
 * report to it, while linker reactors note what the loader announces; together the two show what
 * was loaded, in which order, and what was skipped or refused. Loading sends a module message 1.
 * Shutdown takes two steps: sendUnloadToAll sends message 2, then unloadAll frees the files. The
 * ModuleList tests need no modules, since reading a list only makes records.
 */
#include "TestModuleLog.h"
#include "TyperegTestSupport.h"

#include "runtime/HvEdCommandLine.h"
#include "runtime/HvRxDynamicLinker.h"

#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Events = std::vector<std::pair<std::wstring, int>>;
using Names = std::vector<std::wstring>;

// The service the test modules report to.
class RecordingLog : public TestModuleLog {
public:
    void record(const wchar_t* module, int event) override { events.emplace_back(module, event); }
    // Each event pairs the name a module reports with a number: 0 on being loaded, 1 and 2 for the
    // load and unload messages, and 100 when the command of the tools module runs.
    Events events;
};

// Records what a loader tells its reactors.
class RecordingLinkerReactor : public HvRxDLinkerReactor {
public:
    // The vector belongs to the test and is gone by the time TearDown unloads what is left. A test
    // that adds this reactor must therefore unload its modules itself before it ends.
    explicit RecordingLinkerReactor(std::vector<std::wstring>* heard) : mHeard(heard) {}
    void rxAppWillBeLoaded(const wchar_t* module) override { note(L"will load ", module); }
    void rxAppLoaded(const wchar_t* module) override { note(L"loaded ", module); }
    void rxAppLoadAborted(const wchar_t* module) override { note(L"load aborted ", module); }
    void rxAppWillBeUnloaded(const wchar_t* module) override { note(L"will unload ", module); }
    void rxAppUnloaded(const wchar_t* module) override { note(L"unloaded ", module); }
    void rxAppUnloadAborted(const wchar_t* module) override { note(L"unload aborted ", module); }

private:
    // The text is kept just as the loader passes it, which is a full path in some notices and a
    // bare name in others.
    void note(const wchar_t* what, const wchar_t* module) { mHeard->push_back(what + std::wstring(module)); }
    std::vector<std::wstring>* mHeard;
};

// A fresh temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "typereg-test-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable string. If
        // it fails, the path stays empty and the fixture's SetUp stops the test.
        if (mkdtemp(pattern.data())) mPath = pattern;
    }
    ~TempFolder() {
        // The error_code form does not throw for a file that cannot be removed, which matters
        // inside a destructor.
        std::error_code error;
        fs::remove_all(mPath, error);
    }
    const fs::path& path() const { return mPath; }

private:
    fs::path mPath;
};

fs::path builtModulesFolder() {
    // The environment variable, when set, takes precedence over the folder of the running program.
    const char* bin = std::getenv("STRATA_BIN_DIR");
    return bin ? fs::path(bin) : platform::programFolder();
}

// Copies a test module built into the program's folder into `folder` as `name`.
void copyModule(const fs::path& folder, const char* builtName, const std::string& name) {
    // The copy may get another file name, yet the module goes on reporting its built-in one. Tests
    // use this to see which file was really loaded.
    fs::copy_file(builtModulesFolder() / (std::string(builtName) + ".so"), folder / name,
                  fs::copy_options::overwrite_existing);
}

void writeFile(const fs::path& path, const std::string& content) {
    // Binary mode keeps line ends and byte-order marks exactly as the test wrote them.
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::wstring wide(const fs::path& path) { return platform::utf8ToWide(path.string()); }

Names recordNames(const HvRxImpDynamicLinker& linker) {
    Names names;
    for (int32_t i = 0; i < linker.moduleCount(); ++i) names.emplace_back(linker.moduleAt(i)->name());
    return names;
}


class ModuleLoaderTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        log = new RecordingLog();
        // The log must be in place before any module is loaded, because modules report to it while
        // loading.
        services()->atPut(kTestModuleLogService, log);
        linker = HvRxImpDynamicLinker::cast(registry()->at(L"DynamicLinker"));
        ASSERT_NE(linker, nullptr);
        // An empty path means that the temporary folder could not be made.
        ASSERT_FALSE(folder.path().empty());
    }

    void TearDown() override {
        // The order matters. Modules still report to the log on message 2, so it is deleted only
        // after they have been told and freed, and the registry that holds both services goes
        // last.
        linker->sendUnloadToAll(false);
        linker->unloadAll(true);
        delete services()->remove(kTestModuleLogService);
        RegistryTest::TearDown();
    }

    static HvRxDictionary* services() { return HvRxDictionary::cast(registry()->at(L"ServiceDictionary")); }

    // The events of the modules, without the load markers (event 0) when asked.
    Events moduleMessages() const {
        Events messages;
        for (const auto& event : log->events) {
            if (event.second != 0) messages.push_back(event);
        }
        return messages;
    }

    RecordingLog* log = nullptr;
    HvRxImpDynamicLinker* linker = nullptr;
    TempFolder folder;
};

}  // namespace

TEST(ModuleList, LinesAreCleanedAndDuplicatesIgnored) {
    struct Case {
        const char* content;
        Names names;
    };
    // The 603 characters before the line end are taken in pieces: 509 letters first, then the
    // other 91 with ".so", as two names.
    const std::string longLine = std::string(600, 'a') + ".so\n";
    // In the first case the comment line and the bracketed heading give no name, "shapes.dll"
    // loses its trailing comment and space, and "SHAPES.DLL" is a repeat. The two-letter "ab"
    // counts when a line end follows it, but not when the file stops right after it.
    const Case cases[] = {
        {"  // comment\n[Modules]\nshapes.dll // the shapes\nSHAPES.DLL\ntools.dll\n", {L"shapes.dll", L"tools.dll"}},
        {"x.so\nab", {L"x.so"}},
        {"x.so\nab\n", {L"x.so", L"ab"}},
        {"a.so\r\nb.so\r\n", {L"a.so", L"b.so"}},
        {"\t  c.so \t\r\n", {L"c.so"}},
        {"[a]b].so\nx]y[.so\n", {L"x]y[.so"}},
        {"   \n\n//\n", {}},
        {"a//b\n", {L"a"}},
        {longLine.c_str(), {std::wstring(509, L'a'), std::wstring(91, L'a') + L".so"}},
        // Saved with a UTF-8 byte-order mark: the mark is not part of the first name.
        {"\xEF\xBB\xBFshapes.dll\r\nSHAPES.DLL\r\ntools.dll\r\n", {L"shapes.dll", L"tools.dll"}},
        {"\xEF\xBB\xBF[Modules]\nx.so\n", {L"x.so"}},
        {"\xEF\xBB\xBF// comment\nx.so\n", {L"x.so"}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.content).substr(0, 40));
        writeFile(folder.path() / "list.dlcfg", c.content);
        // Each case needs a new loader, because lists read by the same one are merged.
        HvRxImpDynamicLinker linker;
        ASSERT_TRUE(linker.readFile(folder.path() / "list.dlcfg"));
        EXPECT_EQ(recordNames(linker), c.names);
    }
    HvRxImpDynamicLinker linker;
    EXPECT_FALSE(linker.readFile(folder.path() / "missing.dlcfg"));
}

// A list is read up to 1 MiB; a longer one, or a stream without end, is
// refused whole: no name of it is taken.
TEST(ModuleList, ListsLongerThanTheCapAreRefusedWhole) {
    constexpr std::size_t kCap = 1024 * 1024;
    const std::string line = "module-with-a-long-name.so\n";
    std::string atCap;
    while (atCap.size() + line.size() <= kCap) atCap += line;
    // The padding brings the text to exactly the cap: 38836 lines of 27 bytes leave 4, filled with
    // "xxx" and a line end. A changed line or cap must still leave at least one byte here, or the
    // unsigned subtraction wraps around.
    atCap += std::string(kCap - atCap.size() - 1, 'x') + "\n";
    ASSERT_EQ(atCap.size(), kCap);
    TempFolder folder;
    const fs::path list = folder.path() / "list.dlcfg";
    {
        writeFile(list, atCap);
        HvRxImpDynamicLinker linker;
        ASSERT_TRUE(linker.readFile(list));
        // The repeated name counts once, and the padding is the second name.
        EXPECT_EQ(linker.moduleCount(), 2);
    }
    {
        // Five more bytes pass the cap. The count of 0 shows that the names before that point were
        // not taken either.
        writeFile(list, atCap + "y.so\n");
        HvRxImpDynamicLinker linker;
        EXPECT_FALSE(linker.readFile(list));
        EXPECT_EQ(linker.moduleCount(), 0);
    }
    HvRxImpDynamicLinker endless;
    // This device never reports an end, so reading has to stop by itself at the cap.
    EXPECT_FALSE(endless.readFile("/dev/zero"));
    EXPECT_EQ(endless.moduleCount(), 0);
}

// Every name is listed once, in the order of its first line, however long the
// list and whichever case a repeat is written in; lists read one after the
// other merge, and a loader whose records were deleted takes the names again.
TEST(ModuleList, LongListsKeepEachNameOnceInTheOrderOfItsFirstLine) {
    constexpr int kNames = 40000;
    std::string first;
    std::string second;
    Names expected;
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "Module" + std::to_string(i) + ".so";
        first += name + "\n";
        // Every second line is followed by a repeat of an earlier name in other letter case. For i
        // = 10 it is "module5.SO", already listed as "Module5.so", so it must add nothing.
        if (i % 2 == 0) first += "module" + std::to_string(i / 2) + ".SO\n";
        expected.push_back(platform::utf8ToWide(name));
    }
    // The second list runs from 20000 to 40009. Its first 20000 names are known already, so only
    // the last ten are new and keep their capital spelling.
    for (int i = kNames / 2; i < kNames + 10; ++i) second += "MODULE" + std::to_string(i) + ".so\n";
    for (int i = kNames; i < kNames + 10; ++i) expected.push_back(L"MODULE" + std::to_wstring(i) + L".so");
    TempFolder folder;
    writeFile(folder.path() / "first.dlcfg", first);
    writeFile(folder.path() / "second.dlcfg", second);
    HvRxImpDynamicLinker linker;
    ASSERT_TRUE(linker.readFile(folder.path() / "first.dlcfg"));
    ASSERT_TRUE(linker.readFile(folder.path() / "second.dlcfg"));
    EXPECT_EQ(recordNames(linker), expected);
    ASSERT_NE(linker.findModule(L"MODULE7.SO"), nullptr);
    EXPECT_EQ(std::wstring(linker.findModule(L"MODULE7.SO")->name()), L"Module7.so");
    // Letter case is ignored in a lookup, but a trailing space is not trimmed as it is in a list
    // file.
    EXPECT_EQ(linker.findModule(L"Module7.so "), nullptr);

    // With true the records are deleted too, and the names must become free with them. The same
    // second list then yields all its 20010 names, now in its own spelling.
    linker.unloadAll(true);
    EXPECT_EQ(linker.findModule(L"Module7.so"), nullptr);
    ASSERT_TRUE(linker.readFile(folder.path() / "second.dlcfg"));
    ASSERT_EQ(linker.moduleCount(), kNames / 2 + 10);
    EXPECT_EQ(std::wstring(linker.moduleAt(0)->name()), L"MODULE" + std::to_wstring(kNames / 2) + L".so");
}

TEST_F(ModuleLoaderTest, MissingListLoadsNothing) {
    EXPECT_FALSE(linker->loadModuleList(wide(folder.path() / "absent.dlcfg").c_str()));
    // A null path is refused like a missing file, and neither leaves a record.
    EXPECT_FALSE(linker->loadModuleList(nullptr));
    EXPECT_EQ(linker->moduleCount(), 0);
}

TEST_F(ModuleLoaderTest, ListedModulesLoadFromTheListFolderAndUnloadInReverse) {
    copyModule(folder.path(), "TyperegTestShapes", "TyperegTestShapes.so");
    copyModule(folder.path(), "TyperegTestPlain", "TyperegTestPlain.so");
    copyModule(folder.path(), "TyperegTestTools", "TyperegTestTools.so");
    fs::create_directory(folder.path() / "sub");
    // The file exists, so the last two lines of the list fail because of how they are written and
    // not because nothing is there.
    copyModule(folder.path() / "sub", "TyperegTestTools", "outside.so");
    writeFile(folder.path() / "viewer.dlcfg",
              "TyperegTestShapes.so\nTyperegTestPlain.so\nmissing.so\nTyperegTestTools.so\n"
              "sub/../sub/outside.so\n" +
                  (folder.path() / "sub" / "outside.so").string() + "\n");
    std::vector<std::wstring> heard;
    linker->addReactor(new RecordingLinkerReactor(&heard));

    // Nothing of this list may come from the current folder or the search path.
    ASSERT_TRUE(linker->loadModuleList(wide(folder.path() / "viewer.dlcfg").c_str()));
    // The plain module has no entry function, so it shows up with its load marker but gets no
    // message 1.
    EXPECT_EQ(log->events, (Events{{L"shapes", 0}, {L"shapes", 1}, {L"plain", 0}, {L"tools", 0}, {L"tools", 1}}));
    const std::wstring base = wide(folder.path()) + L"/";
    // Notices during loading carry the full path. The two refused lines are not announced at all,
    // while the missing file is announced and then aborted.
    EXPECT_EQ(heard, (std::vector<std::wstring>{
                         L"will load " + base + L"TyperegTestShapes.so", L"loaded " + base + L"TyperegTestShapes.so",
                         L"will load " + base + L"TyperegTestPlain.so", L"loaded " + base + L"TyperegTestPlain.so",
                         L"will load " + base + L"missing.so", L"load aborted " + base + L"missing.so",
                         L"will load " + base + L"TyperegTestTools.so", L"loaded " + base + L"TyperegTestTools.so"}));
    // Each line of the list keeps a record even if its module did not load, which is what lets a
    // later pass try it again.
    ASSERT_EQ(linker->moduleCount(), 6);
    EXPECT_NE(linker->findModule(L"typeregtestshapes.so")->instance(), nullptr);
    EXPECT_NE(linker->findModule(L"TyperegTestShapes.so")->entry(), nullptr);
    EXPECT_NE(linker->findModule(L"TyperegTestPlain.so")->instance(), nullptr);
    EXPECT_EQ(linker->findModule(L"TyperegTestPlain.so")->entry(), nullptr);
    EXPECT_EQ(linker->findModule(L"missing.so")->instance(), nullptr);
    EXPECT_EQ(linker->moduleAt(4)->instance(), nullptr);  // ".." is refused
    EXPECT_EQ(linker->moduleAt(5)->instance(), nullptr);  // an absolute path is refused

    // The modules registered their classes and commands on message 1.
    EXPECT_NE(classes()->at(L"TestModuleClass_shapes"), nullptr);
    // The command was added by the tools module on message 1. It is gone again after message 2,
    // where the same line gives -5001.
    EXPECT_EQ(hvedCommand(L"toolsping"), 5100);
    EXPECT_EQ(log->events.back(), (std::pair<std::wstring, int>(L"tools", 100)));

    // A second pass tries only the module that failed.
    copyModule(folder.path(), "TyperegTestPlain", "missing.so");
    log->events.clear();
    heard.clear();
    ASSERT_TRUE(linker->loadModuleList(wide(folder.path() / "viewer.dlcfg").c_str()));
    EXPECT_EQ(log->events, (Events{{L"plain", 0}}));
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"will load " + base + L"missing.so", L"loaded " + base + L"missing.so"}));
    EXPECT_EQ(linker->moduleCount(), 6);

    // Shutdown: message 2 last first, then the files are freed last first.
    log->events.clear();
    heard.clear();
    // Modules get their message here but stay loaded, so the reactors hear nothing until
    // unloadAll.
    linker->sendUnloadToAll(false);
    EXPECT_EQ(log->events, (Events{{L"tools", 2}, {L"shapes", 2}}));
    EXPECT_EQ(classes()->at(L"TestModuleClass_shapes"), nullptr);
    EXPECT_EQ(hvedCommand(L"toolsping"), -5001);
    EXPECT_TRUE(heard.empty());
    linker->unloadAll(true);
    // Unloading announces the recorded name, not the path, and passes over the two records that
    // were never loaded.
    EXPECT_EQ(heard, (std::vector<std::wstring>{
                         L"will unload TyperegTestTools.so", L"unloaded TyperegTestTools.so", L"will unload missing.so",
                         L"unloaded missing.so", L"will unload TyperegTestPlain.so", L"unloaded TyperegTestPlain.so",
                         L"will unload TyperegTestShapes.so", L"unloaded TyperegTestShapes.so"}));
    EXPECT_EQ(log->events, (Events{{L"tools", 2}, {L"shapes", 2}}));  // no message while unloading
    EXPECT_EQ(linker->moduleCount(), 0);
}

TEST_F(ModuleLoaderTest, ModuleInBothListsIsLoadedOnceByThePrivateLoader) {
    HvRxObject* made = nullptr;
    ASSERT_EQ(KtNewObject(made, L"HvRxImpDynamicLinker"), 0);
    auto* privateLinker = HvRxImpDynamicLinker::cast(made);
    ASSERT_NE(privateLinker, nullptr);
    // The call returns the loader now in place. A second call with null returns null and, as the
    // events below show, does not take the first one away.
    EXPECT_EQ(linker->setPrivateLinker(privateLinker), privateLinker);
    EXPECT_EQ(linker->setPrivateLinker(nullptr), nullptr);  // the earlier one stays

    fs::create_directory(folder.path() / "lib");
    fs::create_directory(folder.path() / "program");
    copyModule(folder.path() / "lib", "TyperegTestShapes", "TyperegTestShapes.so");
    for (const char* built : {"TyperegTestShapes", "TyperegTestTools"}) {
        copyModule(folder.path() / "program", built, std::string(built) + ".so");
    }
    // A file that would load does exist under this name. That no "plain" event appears therefore
    // proves that the program's list skipped it.
    copyModule(folder.path() / "program", "TyperegTestPlain", "Absent.so");
    writeFile(folder.path() / "lib" / "Murovantex.so.dlcfg", "TyperegTestShapes.so\nAbsent.so\n");
    writeFile(folder.path() / "program" / "Strataview.dlcfg", "typeregtestshapes.so\nTyperegTestTools.so\nabsent.so\n");

    // The private loader must go first, since the other one leaves out the names that it finds
    // recorded there.
    ASSERT_TRUE(privateLinker->loadModuleList(wide(folder.path() / "lib" / "Murovantex.so.dlcfg").c_str()));
    ASSERT_TRUE(linker->loadModuleList(wide(folder.path() / "program" / "Strataview.dlcfg").c_str()));
    // Absent.so failed in the private loader, yet the program's list skips it too.
    EXPECT_EQ(log->events, (Events{{L"shapes", 0}, {L"shapes", 1}, {L"tools", 0}, {L"tools", 1}}));
    EXPECT_EQ(linker->findModule(L"absent.so")->instance(), nullptr);

    log->events.clear();
    linker->sendUnloadToAll(false);
    privateLinker->sendUnloadToAll(false);
    // Each loader sends the message just to the modules it loaded itself: tools from the program's
    // loader, then shapes from the private one.
    EXPECT_EQ(log->events, (Events{{L"tools", 2}, {L"shapes", 2}}));
    linker->unloadAll(true);
    privateLinker->unloadAll(true);
    EXPECT_EQ(privateLinker->moduleCount(), 0);
    // The test made this loader and deletes it once its modules are unloaded.
    delete privateLinker;
}

TEST_F(ModuleLoaderTest, LoadModuleByPathAndSingleUnloadMessage) {
    copyModule(folder.path(), "TyperegTestShapes", "TyperegTestShapes.so");
    std::vector<std::wstring> heard;
    linker->addReactor(new RecordingLinkerReactor(&heard));
    const std::wstring path = wide(folder.path() / "TyperegTestShapes.so");

    EXPECT_TRUE(linker->loadApp(path.c_str(), 2, true, true));
    ASSERT_EQ(linker->moduleCount(), 1);
    // A module loaded by path is recorded under the whole path, so later calls must use the same
    // path to find it.
    EXPECT_EQ(linker->moduleAt(0)->name(), path);
    EXPECT_TRUE(linker->moduleAt(0)->flag());
    // A recorded path is not loaded again.
    EXPECT_TRUE(linker->loadModule(path.c_str(), false, false));
    EXPECT_EQ(log->events, (Events{{L"shapes", 0}, {L"shapes", 1}}));

    // A bare name is taken from the program's folder, never from the current
    // one: there a module of that file name would report as "shapes".
    copyModule(folder.path(), "TyperegTestShapes", "TyperegTestTools.so");
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    const bool loaded = linker->loadModule(L"TyperegTestTools.so", false, false);
    // The current folder belongs to the whole process, so it is restored before any check and
    // before the temporary folder is removed.
    fs::current_path(previous);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(log->events.back(), (std::pair<std::wstring, int>(L"tools", 1)));
    EXPECT_FALSE(linker->loadModule(L"../TyperegTestTools.so", false, false));
    const std::wstring absent = wide(folder.path() / "absent.so");
    EXPECT_FALSE(linker->loadModule(absent.c_str(), false, false));
    EXPECT_EQ(heard.back(), L"load aborted " + absent);
    // Unlike a line in a list, a failed loadModule leaves no record: neither the ".." name nor the
    // absent file was added.
    EXPECT_EQ(linker->moduleCount(), 2);

    // A module told to unload is not told again at shutdown.
    log->events.clear();
    // This sends message 2 and nothing more; the file stays loaded. A second request returns
    // false, as does one for a name that was never recorded.
    EXPECT_TRUE(linker->unloadApp(path.c_str(), false));
    EXPECT_FALSE(linker->unloadModule(path.c_str(), false));
    EXPECT_FALSE(linker->unloadModule(L"never-listed.so", false));
    EXPECT_NE(linker->moduleAt(0)->instance(), nullptr);  // still loaded
    linker->sendUnloadToAll(false);
    // The shapes event comes from the single unload above, and the shutdown pass adds just tools.
    EXPECT_EQ(log->events, (Events{{L"shapes", 2}, {L"tools", 2}}));
    // With false the files are freed but the records stay, so the count is still 2 while the
    // instances are null.
    linker->unloadAll(false);
    EXPECT_EQ(linker->moduleCount(), 2);
    EXPECT_EQ(linker->moduleAt(0)->instance(), nullptr);
    EXPECT_FALSE(linker->unloadModule(path.c_str(), false));  // not loaded
}

TEST_F(ModuleLoaderTest, PutServiceKeepsTheFirstServiceOfAName) {
    auto* first = new RecordingLog();
    // This log can live on the stack because putService never stores it: the name is taken the
    // first time, and the dictionary is missing the second time.
    RecordingLog second;
    EXPECT_EQ(linker->putService(L"Svc", first), first);
    EXPECT_EQ(linker->putService(L"SVC", &second), first);
    // The service dictionary does not own its values, so the removed log is deleted here.
    delete services()->remove(L"svc");
    HvRxObject* removed = registry()->remove(L"ServiceDictionary");
    EXPECT_EQ(linker->putService(L"Svc", &second), nullptr);
    // The dictionary must be back before TearDown, which takes the fixture's own log out of it.
    registry()->atPut(L"ServiceDictionary", removed);
}

TEST(ModuleLoaderReactor, BaseReactorWritesItsLines) {
    HvRxDLinkerReactor reactor;
    // Capturing has to begin before the first call, since the base reactor writes straight to the
    // error stream.
    testing::internal::CaptureStderr();
    reactor.rxAppWillBeLoaded(L"x");
    reactor.rxAppLoaded(L"x");
    reactor.rxAppLoadAborted(L"x");
    reactor.rxAppWillBeUnloaded(L"x");
    reactor.rxAppUnloaded(L"x");
    reactor.rxAppUnloadAborted(L"x");
    std::string output = testing::internal::GetCapturedStderr();
    // Each line is 28 stars, a fixed message and a line end; the module name passed in does not
    // appear.
    const std::string stars(28, '*');
    EXPECT_EQ(output, stars + "将要加载！\n" + stars + "加载成功！\n" + stars + "加载失败！\n" + stars + "将要卸载！\n" +
                          stars + "卸载成功！\n" + stars + "卸载失败！\n");
}
