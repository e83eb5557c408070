// Loading the viewer's extension libraries and handing them commands.
#include "platform/os/DynamicLibrary.h"
#include "platform/os/tests/TestFolder.h"
#include "viewer/shell/AppLogger.h"
#include "viewer/shell/ExtensionManager.h"
#include "viewer/shell/RkEditorExtension.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Mode 0755: no writing for the group or others. Tests of a refusal add one write bit to it, so
// that this bit is the sole difference.
constexpr fs::perms kPlainMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

// A program folder of the test's own, with copies of the built test
// extensions, and a log for the manager and one for the commands received.
class ExtensionManagerTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends the set-up, and gtest then does not run the test body. The
    // variable for the command log is set before any test loads a library.
    void SetUp() override {
        const char* built = std::getenv("STRATA_TEST_EXTENSIONS");
        ASSERT_NE(built, nullptr);
        mBuilt = built;
        mProgram = mRoot / "program";
        fs::create_directories(mProgram);
        // Set outright because new folders depend on the umask: with a umask of 0 this one would
        // be writable by others, and the manager would load nothing from it.
        fs::permissions(mProgram, kPlainMode);
        // Just a path; the file is not made here. Tests take its absence as proof that no
        // extension received a command.
        mCommandLog = mRoot / "commands.txt";
        ::setenv("RK_EXTENSION_TEST_LOG", mCommandLog.c_str(), 1);
        mLogger = std::make_unique<AppLogger>((mRoot / "RkEditor.log").string());
    }
    // Keeps the variable from reaching later tests in the same process.
    void TearDown() override { ::unsetenv("RK_EXTENSION_TEST_LOG"); }

    // Copies a built test extension into the program folder under `name`.
    fs::path install(const char* built, const std::string& name, fs::perms mode = kPlainMode) {
        fs::path target = mProgram / name;
        fs::copy_file(mBuilt / built, target, fs::copy_options::overwrite_existing);
        // Comes after the copy, which brings the built file's own mode along.
        fs::permissions(target, mode);
        return target;
    }
    // The test name an extension answers, or "" for one without the export.
    static std::string nameOf(void* module) {
        using NameFunction = const char* (*)();
        auto name = reinterpret_cast<NameFunction>(platform::librarySymbol(module, "TestExtensionName"));
        return name ? name() : "";
    }
    std::string managerLog() {
        // Closed first, so that the whole log is in the file when it is read. Call this after the
        // manager's last logged step, as the logger is closed from then on.
        mLogger->Close();
        return readTestFile(mRoot / "RkEditor.log");
    }

    // Declared before the logger and so destroyed after it, since the log lies in this folder.
    TestFolder mRoot;
    fs::path mBuilt;
    fs::path mProgram;
    fs::path mCommandLog;
    std::unique_ptr<AppLogger> mLogger;
};

TEST_F(ExtensionManagerTest, EveryExtensionReceivesEveryCommandInHandleOrder) {
    install("RkAlphaEditor.so", "RkAlphaEditor.so");
    install("RkEditor.so", "RkEditor.so");  // nothing between prefix and suffix
    install("RkBareEditor.so", "RkBareEditor.so");
    // Near misses: a suffix after ".so", a letter before "Rk", and a folder whose name does fit
    // the pattern. None of them may become a handle.
    install("RkAlphaEditor.so", "RkAlphaEditor.so.1");
    install("RkAlphaEditor.so", "XRkAlphaEditor.so");
    fs::create_directories(mProgram / "RkFolderEditor.so");

    ExtensionManager manager(mProgram);
    manager.LoadAll(mLogger.get());
    ASSERT_EQ(manager.Handles().size(), 3u);

    int window = 0;
    EXPECT_TRUE(manager.OnCommand(0x9005, &window));
    std::ostringstream expected;
    // The expected text is built from the handles in their own order, so the test does not depend
    // on the order in which the folder is read.
    for (void* module : manager.Handles()) {
        std::string name = nameOf(module);
        // The bare extension answers no name and is expected to write nothing, though it keeps its
        // handle. 0x9005 is written in decimal, as 36869.
        if (!name.empty()) expected << name << ' ' << 0x9005 << ' ' << static_cast<void*>(&window) << '\n';
    }
    EXPECT_EQ(readTestFile(mCommandLog), expected.str());
    // Guards against two empty texts comparing equal, which would hide that no extension was
    // reached.
    EXPECT_NE(expected.str().find("alpha"), std::string::npos);
    EXPECT_NE(expected.str().find("plain"), std::string::npos);

    const std::string log = managerLog();
    for (const char* name : {"RkAlphaEditor.so", "RkEditor.so", "RkBareEditor.so"}) {
        EXPECT_NE(log.find("extension loaded: " + (mProgram / name).string()), std::string::npos) << name;
    }
    // The folder is passed over without a word, not logged as refused.
    EXPECT_EQ(log.find("RkFolderEditor"), std::string::npos);
}

TEST_F(ExtensionManagerTest, OnlyARealRibbonIsHandedOn) {
    install("RkAlphaEditor.so", "RkAlphaEditor.so");
    install("RkEditor.so", "RkEditor.so");
    install("RkBareEditor.so", "RkBareEditor.so");
    ExtensionManager manager(mProgram);
    manager.LoadAll(mLogger.get());
    std::vector<ExtensionManager::Ribbon> ribbons = manager.Ribbons();
    // Three extensions are loaded, but two of them have no ribbon to give and must leave no empty
    // entry.
    ASSERT_EQ(ribbons.size(), 1u);
    EXPECT_EQ(ribbons[0].id, 7u);
    EXPECT_EQ(ribbons[0].text, "category \"alpha\"\npanel \"p\"\nbutton 36869 \"go\"\n");
    EXPECT_EQ(nameOf(ribbons[0].module), "alpha");
}

TEST_F(ExtensionManagerTest, UnsafeOrBrokenFilesAreRefusedAndLogged) {
    // Modes 0775 and 0757: one write bit too many, for the group or for others, is enough for a
    // refusal.
    install("RkAlphaEditor.so", "RkGroupEditor.so", kPlainMode | fs::perms::group_write);
    install("RkAlphaEditor.so", "RkOthersEditor.so", kPlainMode | fs::perms::others_write);
    // The target is a library that loads when it is copied in; being a link is what gets it
    // refused.
    fs::create_symlink(mBuilt / "RkEditor.so", mProgram / "RkLinkEditor.so");
    std::ofstream(mProgram / "RkJunkEditor.so") << "not a library";
    // With the plain mode the file passes the permission check and fails at the loading itself,
    // hence "not loaded" below instead of "refused".
    fs::permissions(mProgram / "RkJunkEditor.so", kPlainMode);

    ExtensionManager manager(mProgram);
    manager.LoadAll(mLogger.get());
    EXPECT_TRUE(manager.Handles().empty());
    // True even without a handle, so the result does not tell whether an extension ran; the
    // missing command log does.
    EXPECT_TRUE(manager.OnCommand(0x9000));
    EXPECT_FALSE(fs::exists(mCommandLog));

    const std::string log = managerLog();
    const struct {
        const char* file;
        const char* reason;
    } kExpected[] = {
        {"RkGroupEditor.so", "refused"},
        {"RkOthersEditor.so", "refused"},
        {"RkLinkEditor.so", "refused"},
        {"RkJunkEditor.so", "not loaded"},
    };
    for (const auto& expected : kExpected) {
        EXPECT_NE(log.find(std::string("extension ") + expected.reason + ": " + (mProgram / expected.file).string()),
                  std::string::npos)
            << expected.file;
    }
}

TEST_F(ExtensionManagerTest, AFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    fs::path file = install("RkAlphaEditor.so", "RkStrangerEditor.so");
    // The mode stays plain, so the owner is the one reason left to refuse the file.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ExtensionManager manager(mProgram);
    manager.LoadAll(mLogger.get());
    EXPECT_TRUE(manager.Handles().empty());
    EXPECT_NE(managerLog().find("extension refused: " + file.string() + " is owned by another user"),
              std::string::npos);
}

TEST_F(ExtensionManagerTest, AFolderOthersMayWriteToLoadsNothing) {
    install("RkAlphaEditor.so", "RkAlphaEditor.so");
    // The library itself keeps its plain mode: the folder's mode alone must stop the loading, and
    // the log names the folder, not the file.
    fs::permissions(mProgram, kPlainMode | fs::perms::others_write);
    ExtensionManager manager(mProgram);
    manager.LoadAll(mLogger.get());
    EXPECT_TRUE(manager.Handles().empty());
    EXPECT_NE(managerLog().find("extension folder refused: " + mProgram.string()), std::string::npos);
}

TEST_F(ExtensionManagerTest, LoadingAgainAndFreeing) {
    install("RkAlphaEditor.so", "RkAlphaEditor.so");
    ExtensionManager manager(mProgram);
    manager.LoadAll(mLogger.get());
    // A second load must not add a second handle for the same library, or it would receive each
    // command twice.
    manager.LoadAll(mLogger.get());
    EXPECT_EQ(manager.Handles().size(), 1u);
    manager.FreeAll();
    EXPECT_TRUE(manager.Handles().empty());
    // After FreeAll a command still gives true but reaches nothing, and no ribbon of a freed
    // library is handed out.
    EXPECT_TRUE(manager.OnCommand(0x9001));
    EXPECT_FALSE(fs::exists(mCommandLog));
    EXPECT_TRUE(manager.Ribbons().empty());
}

TEST_F(ExtensionManagerTest, WithoutExtensionsCommandsDoNothing) {
    ExtensionManager manager(mProgram);
    // The logger may be left out.
    manager.LoadAll();
    EXPECT_TRUE(manager.Handles().empty());
    EXPECT_TRUE(manager.OnCommand(0x9FFF));
}

// The name must begin with "Rk" and end with "Editor.so", in exactly this letter case. What lies
// between may be empty, as in "RkEditor.so", or hold non-ASCII characters; "Rk.so" and "Editor.so"
// each lack one half.
TEST(ExtensionFileNames, OnlyTheRkEditorPatternMatches) {
    const struct {
        const char* name;
        bool matches;
    } kCases[] = {
        {"RkEditor.so", true},         {"RkAlphaEditor.so", true},  {"Rk中文Editor.so", true},
        {"RkEditor.dll", false},       {"RkAlphaEditor.so.1", false}, {"rkAlphaEditor.so", false},
        {"RkAlphaeditor.so", false},   {"XRkAlphaEditor.so", false}, {"RkEditorX.so", false},
        {"Editor.so", false},          {"Rk.so", false},            {"", false},
    };
    for (const auto& c : kCases) EXPECT_EQ(ExtensionManager::IsExtensionFileName(c.name), c.matches) << c.name;
}

}  // namespace
