/*
 * Checks the Journal module as a program meets it: loading adds its logger classes to the class
 * dictionary, unloading takes them out, and the database library's loggers write files through it.
 * One fixture builds the runtime registry by hand and loads the module through the linker; the
 * other lays out a small install folder and lets hvInitialize find the module there. Both rest on
 * JournalFolderTest, so settings and log files stay in temporary folders. The loggers are objects
 * whose code lives in the module, so they have to be released before it is unloaded.
 */
#include "JournalTestSupport.h"

#include "database/HvDbDatabase.h"
#include "database/HvRxClient.h"
#include "database/KtLogger.h"
#include "database/RkDbEntity.h"
#include "database/filer/RkDbFiler.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::wstring wide(const fs::path& path) { return platform::utf8ToWide(path.string()); }

HvRxImpDictionary* classDictionary() {
    return dynamic_cast<HvRxImpDictionary*>(hvrxSysRegistry()->at(L"ClassDictionary"));
}

// Position of `name` in the class dictionary, -1 when absent.
int classPosition(const wchar_t* name) {
    HvRxImpDictionary* classes = classDictionary();
    // The index follows the dictionary's own entry order, which lets the load test tell that one
    // class sits right behind the other.
    for (int32_t i = 0; i < classes->count(); ++i)
        if (classes->entryAt(i)->key == name) return i;
    return -1;
}

// A service object whose deletion the test can see.
int gServiceObjectsDeleted = 0;
class CountedServiceObject : public HvRxObject {
public:
    ~CountedServiceObject() override { ++gServiceObjectsDeleted; }
};

// An entity that files one number, so that a model file holds records.
class JournalTestEntity : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(JournalTestEntity)

public:
    JournalTestEntity() = default;
    explicit JournalTestEntity(int32_t value) : mValue(value) {}
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override {
        // The base class files its fields first, and fileInFields reads in the same order. A
        // different order on one side would shift the number and whatever is filed after it.
        Vand::ErrorStatus status = RkDbEntity::fileOutFields(filer);
        if (status != Vand::eOk) return status;
        filer->writeInt32(mValue);
        // The filer's status is handed on instead of eOk, so a failed write reaches the code that
        // saves the entity.
        return filer->filerStatus();
    }
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override {
        Vand::ErrorStatus status = RkDbEntity::fileInFields(filer);
        if (status != Vand::eOk) return status;
        filer->readInt32(&mValue);
        return filer->filerStatus();
    }
    int32_t mValue = 0;
};

HVRX_DEFINE_CONCRETE_CLASS(JournalTestEntity, RkDbEntity, 1)

// The registry with the database library's classes and the registry's module
// loader, through which the module is loaded as the program loads it.
class JournalModuleTest : public JournalFolderTest {
protected:
    void SetUp() override {
        JournalFolderTest::SetUp();
        mLogFolder = mRoot / "logs";
        // The setting is put in front of the file name as plain text, so the slash is needed;
        // without it the system log would be the file "logssys.log" next to the folder.
        setLogFolder(wide(mLogFolder) + L"/");
        // The registry has to exist before any class can enter it. The library's classes follow,
        // then the two classes that TearDown deletes one by one; TearDown undoes these steps in
        // reverse.
        hvRxClassInitialize();
        hvRegisterLibraryClasses();
        HvDbDatabase::rxInit();
        JournalTestEntity::rxInit();
        mLinker = HvRxImpDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker"));
        ASSERT_NE(mLinker, nullptr);
    }

    void TearDown() override {
        // The loggers go before the module's code does, as at the library's shutdown.
        KtLogger::releaseLoggers();
        // A failed assertion in SetUp skips the test body but not TearDown, so the linker may
        // still be null here.
        if (mLinker) {
            mLinker->sendUnloadToAll(false);
            mLinker->unloadAll(true);
        }
        // The descriptor pointers are static and outlive the fixture. They are cleared after the
        // deletion so that the next test does not start with a pointer to a deleted class.
        deleteHvRxClass(JournalTestEntity::gpDesc);
        JournalTestEntity::gpDesc = nullptr;
        deleteHvRxClass(HvDbDatabase::gpDesc);
        HvDbDatabase::gpDesc = nullptr;
        hvRemoveLibraryClasses();
        hvRxClassUninitialize();
        JournalFolderTest::TearDown();
    }

    // Loads the module by name and checks that the linker recorded both its library and its entry
    // point, which the load test later calls directly. A failed assertion ends only this helper,
    // not the test that called it.
    void loadJournal() {
        ASSERT_TRUE(mLinker->loadModule(L"Journal.so", false, false));
        const HvRxSysInfo* module = mLinker->findModule(L"Journal.so");
        ASSERT_NE(module, nullptr);
        ASSERT_NE(module->instance(), nullptr);
        ASSERT_NE(module->entry(), nullptr);
    }

    std::vector<std::string> logFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code argument a missing folder gives an empty list instead of an
        // exception. Directory order is unspecified, hence the sort below.
        for (const fs::directory_entry& entry : fs::directory_iterator(mLogFolder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path mLogFolder;
    HvRxImpDynamicLinker* mLinker = nullptr;
};

TEST_F(JournalModuleTest, LoadRegistersBothLoggerClassesAndUnloadRemovesThemAndTheService) {
    auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary"));
    ASSERT_NE(services, nullptr);
    // The service goes in before the module is loaded and the counter is zeroed, so a count of one
    // after the unload shows that the object was deleted and not just dropped from the dictionary.
    services->atPut(L"SDKSamples", new CountedServiceObject());
    gServiceObjectsDeleted = 0;

    loadJournal();
    const int silent = classPosition(L"CLog4PlusWrapper");
    const int writing = classPosition(L"CLoggerWrapper");
    // Checked before the positions are compared, because that comparison would also hold for an
    // absent class: silent at -1 and writing at 0.
    ASSERT_GE(silent, 0);
    EXPECT_EQ(writing, silent + 1) << "CLog4PlusWrapper is registered first";
    for (const wchar_t* name : {L"CLog4PlusWrapper", L"CLoggerWrapper"}) {
        SCOPED_TRACE(platform::wideToUtf8(name));
        auto* record = dynamic_cast<HvRxImpClass*>(classDictionary()->at(name));
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->parentName(), L"KtLogger");
        // Compares the descriptor itself, not only its name: the module's class must hang from the
        // library's KtLogger record.
        EXPECT_EQ(record->parent(), KtLogger::desc());
        // Both start at -1, so the zeros expected below can only come from getVersions.
        int version = -1;
        int maintenance = -1;
        record->getVersions(version, maintenance);
        EXPECT_EQ(version, 0);
        EXPECT_EQ(maintenance, 0);
        EXPECT_EQ(record->proxyFlags(), 0);
        EXPECT_STREQ(record->dxfName(), L"");
        EXPECT_STREQ(record->appName(), L"");

        HvRxObject* object = nullptr;
        // Creates the object by class name alone, the way code that knows nothing of the module's
        // types gets a logger.
        ASSERT_EQ(KtNewObject(object, name), Vand::eOk);
        EXPECT_EQ(object->isA(), record);
        EXPECT_NE(KtLogger::cast(object), nullptr);
        KtDeleteObject(object);
    }

    // Other messages change nothing.
    const HvRxEntryPoint entry = mLinker->findModule(L"Journal.so")->entry();
    EXPECT_EQ(entry(7, nullptr), 0);
    EXPECT_EQ(classPosition(L"CLoggerWrapper"), writing);

    ASSERT_TRUE(mLinker->unloadModule(L"Journal.so", false));
    EXPECT_EQ(classPosition(L"CLog4PlusWrapper"), -1);
    EXPECT_EQ(classPosition(L"CLoggerWrapper"), -1);
    EXPECT_EQ(services->at(L"SDKSamples"), nullptr);
    EXPECT_EQ(gServiceObjectsDeleted, 1);
    HvRxObject* object = nullptr;
    // With its class record gone the name can no longer create an object.
    EXPECT_NE(KtNewObject(object, L"CLoggerWrapper"), Vand::eOk);

    // A second unload message finds nothing to remove.
    EXPECT_EQ(entry(2, nullptr), 0);
    EXPECT_EQ(gServiceObjectsDeleted, 1);
}

TEST_F(JournalModuleTest, TheDatabaseLoggersWriteTheirFilesAndTheSilentLoggerWritesNothing) {
    loadJournal();
    KtLogger* oper = KtLogger::getOperationLogger();
    // A logger of class KtLogger itself would mean that the module's class was not picked up, and
    // the rest of the test would have no file to read.
    ASSERT_NE(oper->isA(), KtLogger::desc());
    EXPECT_STREQ(oper->isA()->name(), L"CLoggerWrapper");
    // The two escaped characters reach the file as GBK, the four bytes b4 f2 bf aa that the last
    // check expects.
    oper->log(KtLog::kOper, "view.cpp", 31, "OnOpen", L"\u6253\u5f00 %ls: %d", L"a.hvb", 44);

    // The silent class answers open and isEnabledFor just as a working logger would, so callers
    // run through the whole call. Only the folder's content shows that nothing was written.
    KtLogger* silent = KtLogger::getInstance(L"CLog4PlusWrapper", L"silent");
    EXPECT_STREQ(silent->isA()->name(), L"CLog4PlusWrapper");
    EXPECT_TRUE(silent->open());
    EXPECT_TRUE(silent->isEnabledFor(KtLog::kDebug));
    silent->log(KtLog::kError, "a.cpp", 1, "f", "dropped %d", 1);
    silent->log(KtLog::kError, "a.cpp", 2, "f", L"dropped %d", 2);
    silent->flush();
    silent->close();

    // The exact list also proves that the silent logger did not leave an empty file behind.
    EXPECT_EQ(logFiles(), (std::vector<std::string>{"oper.log"}));
    const std::vector<std::string> lines = fileLines(mLogFolder / "oper.log");
    ASSERT_EQ(lines.size(), 1u);
    const std::regex pattern(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3}  \[oper:1\], \[view\.cpp:31:OnOpen\]----(.*))");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, pattern)) << lines[0];
    EXPECT_EQ(match[1], "\xb4\xf2\xbf\xaa a.hvb: 44");
}

TEST_F(JournalModuleTest, ModelFilesLogTheirRecordLengthsOnceTheModuleIsLoaded) {
    // The lambda returns nothing, as the ASSERT macros require of the function they stand in.
    auto saveAndRead = [this](const char* name) {
        HvDbDatabase db;
        for (int32_t value : {1, 20, 300}) ASSERT_EQ(db.addKtDbEntity(new JournalTestEntity(value)), Vand::eOk);
        const std::wstring file = wide(mRoot / name);
        ASSERT_EQ(db.saveAs(file.c_str()), Vand::eOk);
        HvDbDatabase back(false, false);
        ASSERT_EQ(back.readFile(file.c_str()), Vand::eOk);
        EXPECT_EQ(back.approxNumObjects(), 3);
    };

    // Without the module the system logger is silent and the files are right.
    saveAndRead("without.hvb");
    EXPECT_FALSE(fs::exists(mLogFolder));
    // The loggers used so far were made without the module. Releasing them lets the next request
    // create new ones from the module's class.
    KtLogger::releaseLoggers();

    loadJournal();
    saveAndRead("with.hvb");
    // The log holds GBK bytes, so the fixed texts around the two numbers are converted once and
    // then matched byte by byte.
    const std::string compressText = platform::wideToGbk(L"compress\u538b\u7f29\u4e4b\u524d\u7684\u957f\u5ea6 = ");
    const std::string compressAfter = platform::wideToGbk(L"\uff0c\u538b\u7f29\u4e4b\u540e\u7684\u957f\u5ea6\u662f = ");
    const std::string uncompressText = platform::wideToGbk(L"uncompress\u89e3\u538b\u4e4b\u524d\u7684\u957f\u5ea6 = ");
    const std::string uncompressAfter =
        platform::wideToGbk(L"\uff0c\u89e3\u538b\u4e4b\u540e\u7684\u957f\u5ea6\u662f = ");
    // The 23 characters at the start are the time, as in "2016/03/05 09:07:01:042". The source
    // line number may be any, so edits to the filer do not break the test.
    const std::regex pattern(R"(.{23}  \[error:3\], \[database/filer/RkDbHvbFiler\.cpp:\d+:(\w+)\]----(.*))");

    // Every record written is read back: the (staged, compressed) length pairs
    // of the writes are those of the reads.
    std::map<std::pair<int, int>, int> written;
    std::map<std::pair<int, int>, int> read;
    for (const std::string& line : fileLines(mLogFolder / "sys.log")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
        const std::string message = m[2];
        if (m[1] == "writeCompressData1") {
            ASSERT_TRUE(message.starts_with(compressText)) << line;
            const size_t after = message.find(compressAfter);
            ASSERT_NE(after, std::string::npos) << line;
            // std::stoi stops at the first byte that is not a digit, so the text behind the number
            // need not be cut off.
            const int staged = std::stoi(message.substr(compressText.size()));
            const int compressed = std::stoi(message.substr(after + compressAfter.size()));
            EXPECT_GT(compressed, 0);
            ++written[{staged, compressed}];
        } else {
            EXPECT_EQ(m[1], "readCompressObjectData1") << line;
            ASSERT_TRUE(message.starts_with(uncompressText)) << line;
            const size_t after = message.find(uncompressAfter);
            ASSERT_NE(after, std::string::npos) << line;
            // A read message names the compressed length first, so the pair is turned round for
            // the key: a read of 57 into 120 counts under {120, 57}, the same key as the write of
            // 120 into 57.
            const int compressed = std::stoi(message.substr(uncompressText.size()));
            const int inflated = std::stoi(message.substr(after + uncompressAfter.size()));
            ++read[{inflated, compressed}];
        }
    }
    // Two empty maps would compare equal, so an empty log has to fail here.
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, read);
}

TEST(JournalListTest, TheBuildListsTheModuleForTheDatabaseLibrary) {
    const char* bin = std::getenv("STRATA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // The lines come without their line feeds, so the module has to stand alone on its line to be
    // found.
    const std::vector<std::string> modules = fileLines(fs::path(bin) / "Murovantex.so.dlcfg");
    EXPECT_NE(std::find(modules.begin(), modules.end(), "Journal.so"), modules.end());
}

// The database library started on an install folder whose library list names
// the module, as a program starts it.
class JournalStartupTest : public JournalFolderTest {
protected:
    void SetUp() override {
        JournalFolderTest::SetUp();
        mBin = mRoot / "prog" / "bin";
        fs::create_directories(mBin);
        const char* bin = std::getenv("STRATA_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        fs::copy_file(fs::path(bin) / "Journal.so", mBin / "Journal.so");
        // The list names the module and nothing else, so no other module is needed in the
        // temporary folder.
        writeTestFile(mBin / "Murovantex.so.dlcfg", "Journal.so\n");
        HvRxClient* client = getHvRxClient();
        // The client serves the whole process, so the path it had is kept for TearDown. The path
        // already ends in its separator, and the name is simply appended.
        mOriginalPath = std::wstring(client->DllPath()) + client->DllName();
        // The library itself is not copied. Only its supposed place changes, which makes the
        // temporary folder the one where the list and the module are looked for.
        client->InitPath(wide(mBin / "Murovantex.so").c_str());
        client->setProgramPath(mBin / "Strataview");
    }
    void TearDown() override {
        HvRxClient* client = getHvRxClient();
        client->InitPath(mOriginalPath.c_str());
        client->setProgramPath({});
        JournalFolderTest::TearDown();
    }

    fs::path mBin;
    std::wstring mOriginalPath;
};

TEST_F(JournalStartupTest, TheLibraryLoadsTheModuleAndReleasesItsLoggersBeforeUnloadingIt) {
    // The full startup is run here, with no registry built by hand, so the loggers below depend on
    // the library list being read.
    hvInitialize(nullptr);
    KtLogger* sys = KtLogger::getSysLogger();
    EXPECT_STREQ(sys->isA()->name(), L"CLoggerWrapper");
    sys->log(KtLog::kWarn, "start.cpp", 5, "run", "started %s", "ok");
    KtLogger::getOperationLogger()->log(KtLog::kOper, "start.cpp", 6, "run", L"%ls", L"opened");
    // Shutdown deletes the loggers (code of the module) before the module is unloaded.
    hvUninitialize();

    // No folder setting: the files are in the user's data folder.
    const std::vector<std::string> sysLines = fileLines(defaultLogFolder() / "sys.log");
    // The library may log lines of its own to the system log, so only the last line is compared.
    // The operation log must hold exactly the one line written above.
    ASSERT_FALSE(sysLines.empty());
    EXPECT_TRUE(sysLines.back().ends_with("  [warn:4], [start.cpp:5:run]----started ok")) << sysLines.back();
    const std::vector<std::string> operLines = fileLines(defaultLogFolder() / "oper.log");
    ASSERT_EQ(operLines.size(), 1u);
    EXPECT_TRUE(operLines[0].ends_with("  [oper:1], [start.cpp:6:run]----opened")) << operLines[0];
}

}  // namespace
