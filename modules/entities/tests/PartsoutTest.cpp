// The model-loading commands through the file-dialog responder, on a
// running database library with Modelparts and Partsout loaded from module
// lists, and the models that hold the entities they create.
#include "modules/entities/HvSpCtm.h"
#include "modules/entities/HvSpRevit.h"
#include "modules/plugins/tests/PluginsTestSupport.h"

#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/resbuf.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvEdCommandLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::wstring wideOf(const fs::path& path) { return platform::utf8ToWide(path.string()); }

// The string values of the entity's extended data under "ID", the name first.
std::vector<std::wstring> identifierChain(RkDbEntity* entity) {
    // The name is pushed only when data exists, so an empty result means an entity without "ID"
    // data, while {"ID", ""} means one tagged with an empty text.
    std::vector<std::wstring> texts;
    const resbuf* value = entity->xData(L"ID");
    if (!value) return texts;
    texts.push_back(L"ID");
    // The loop starts at the first value itself and follows rbnext. A value that is not a string
    // appears as "?", so a wrong type fails the comparison instead of being read as a string.
    for (; value; value = value->rbnext) texts.push_back(value->restype == kRbString ? value->resval.rstring : L"?");
    return texts;
}

class PartsoutTest : public PluginsTest {
protected:
    void SetUp() override {
        PluginsTest::SetUp();
        // The test binary links Modelparts: the module list must name that very
        // file (a link to it), or a second copy would hold the classes.
        fs::create_symlink(platform::programFolder() / "Modelparts.so", mBin / "Modelparts.so");
        ASSERT_TRUE(loadPluginModule("Modelparts.so"));
        ASSERT_TRUE(loadPluginModule("Partsout.so"));
        // The sink in place before is kept so that TearDown can put it back; otherwise later tests
        // would still get their answers from this fixture's responder.
        mPreviousSink = platform::setPromptSink(mPrompts);
    }
    void TearDown() override {
        platform::setPromptSink(mPreviousSink);
        PluginsTest::TearDown();
    }

    // Answers are queued before a command runs, and the requests the command makes are read back
    // afterwards through fileDialogs().
    std::shared_ptr<platform::ScriptedPromptResponder> mPrompts = std::make_shared<platform::ScriptedPromptResponder>();
    std::shared_ptr<platform::PromptSink> mPreviousSink;
    TestFolder mFiles;
};

TEST_F(PartsoutTest, LoadRevitTagsTheEntityWithTheIdentifierOfItsFileName) {
    struct Case {
        std::wstring path;
        std::vector<std::wstring> chain;
    };
    // The expected identifier is the text between the underscore and the last dot of the whole
    // path, folders included. "/models/v1.2/Slab_7.txt" gives "7" because the dot in "v1.2" is not
    // the last one; "/models/a_b.c/plain" gives "b" from the folder name. With the last dot before
    // the underscore, as in "x.y_z", the text is empty, and without an underscore it starts at the
    // beginning of the path.
    const Case kCases[] = {
        {L"/models/walls/Wall_4711.txt", {L"ID", L"4711"}},
        {L"/models/Beam_123456789.txt", {L"ID", L"123456789"}},  // kept whole
        {L"/models/v1.2/Slab_7.txt", {L"ID", L"7"}},
        {L"/models/a_b.c/plain", {L"ID", L"b"}},
        {L"/models/x.y_z", {L"ID", L""}},
        {L"/models/plain.txt", {L"ID", L"/models/plain"}},
    };
    for (const Case& c : kCases) {
        mPrompts->queueFileName(c.path);
        EXPECT_EQ(hvedCommand(L"loadRevit"), kHvedCommandRan);
        // The model is not cleared between cases, so the entity just created is expected at the
        // end of the list.
        const std::vector<RkDbEntity*> entities = modelEntities();
        ASSERT_FALSE(entities.empty());
        auto* entity = HvSpRevit::cast(entities.back());
        ASSERT_NE(entity, nullptr) << platform::wideToUtf8(c.path);
        EXPECT_EQ(entity->ModelPath(), c.path);
        EXPECT_EQ(identifierChain(entity), c.chain) << platform::wideToUtf8(c.path);
    }
    // One entity for each case: no command added a second one or replaced an earlier one.
    EXPECT_EQ(modelEntities().size(), std::size(kCases));
    const platform::FileDialogRequest request = mPrompts->fileDialogs().front();
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.defaultExtension, L"txt");
    EXPECT_EQ(request.fileName, L".txt");
    EXPECT_EQ(request.filter, L"Solution Files (*.txt)|*.txt||");
}

TEST_F(PartsoutTest, CancelledDialogsCreateNothing) {
    for (const wchar_t* command : {L"loadRevit", L"loadRevitPath", L"loadCtm"}) {
        // An empty optional plays the user who cancels the dialog. The command still counts as
        // run, so cancelling is not reported as a failure.
        mPrompts->queueFileName(std::nullopt);
        EXPECT_EQ(hvedCommand(command), kHvedCommandRan);
    }
    // Three requests show that each command got as far as its dialog; without this check an empty
    // model could also mean that a command did nothing at all.
    EXPECT_EQ(mPrompts->fileDialogs().size(), 3u);
    EXPECT_TRUE(modelEntities().empty());
}

TEST_F(PartsoutTest, LoadRevitPathTakesEveryTxtNameInNameOrderWithoutFollowingLinks) {
    const fs::path root = mFiles / "exports";
    // The names probe the selection rule: ".txt" counts in either case and anywhere in the name,
    // so "b_2.TXT" and "x_9.txt.bak" are taken and both ".dat" files are not.
    for (const char* name : {"a_1.txt", "b_2.TXT", "c.dat", "x_9.txt.bak", "s/d_3.txt", "s/e.dat"}) {
        fs::create_directories((root / name).parent_path());
        writeTestFile(root / name, "tr 0 0 0 1 0 0 0 1 0\n");
    }
    fs::create_directories(mFiles / "elsewhere");
    writeTestFile(mFiles / "elsewhere/l_5.txt", "");
    // If the search followed this link, "l_5.txt" would show up as a fifth path.
    fs::create_directory_symlink(mFiles / "elsewhere", root / "link");
    mPrompts->queueFileName(wideOf(root));
    hvedCommand(L"loadRevitPath");

    std::vector<std::wstring> paths;
    std::vector<std::wstring> identifiers;
    for (RkDbEntity* entity : modelEntities()) {
        auto* revit = HvSpRevit::cast(entity);
        ASSERT_NE(revit, nullptr);
        paths.push_back(revit->ModelPath());
        identifiers.push_back(identifierChain(revit).back());
    }
    // The subfolder is visited in its place among the names: "s" sorts after "b_2.TXT" and before
    // "x_9.txt.bak", so "s/d_3.txt" comes third.
    EXPECT_EQ(paths, (std::vector<std::wstring>{wideOf(root / "a_1.txt"), wideOf(root / "b_2.TXT"),
                                                wideOf(root / "s/d_3.txt"), wideOf(root / "x_9.txt.bak")}));
    // Only the last dot ends the identifier, which leaves "9.txt" for "x_9.txt.bak".
    EXPECT_EQ(identifiers, (std::vector<std::wstring>{L"1", L"2", L"3", L"9.txt"}));
    const platform::FileDialogRequest request = mPrompts->fileDialogs().front();
    EXPECT_TRUE(request.pickFolder);
    EXPECT_EQ(request.title, L"从下面选文件夹目录:");
}

TEST_F(PartsoutTest, LoadCtmAddsAnUntaggedCtmEntity) {
    mPrompts->queueFileName(L"/models/Pile_3.ctm");
    hvedCommand(L"loadCtm");
    const std::vector<RkDbEntity*> entities = modelEntities();
    ASSERT_EQ(entities.size(), 1u);
    auto* entity = HvSpCtm::cast(entities.front());
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->ModelPath(), L"/models/Pile_3.ctm");
    // The name holds "_3", which loadRevit would turn into an identifier; loadCtm attaches no "ID"
    // data.
    EXPECT_EQ(entity->xData(L"ID"), nullptr);
    EXPECT_EQ(mPrompts->fileDialogs().front().filter, L"Solution Files (*.ctm)|*.ctm||");
}

TEST_F(PartsoutTest, CommandsGoWithTheModule) {
    unloadPluginModule("Partsout.so");
    // With the module unloaded the command answers -5001 instead of kHvedCommandRan, and no dialog
    // is requested.
    EXPECT_EQ(hvedCommand(L"loadRevit"), -5001);
    EXPECT_TRUE(mPrompts->fileDialogs().empty());
}

TEST_F(PartsoutTest, ModelsWithTheEntitiesReadOnlyWhileModelpartsIsLoaded) {
    mPrompts->queueFileName(L"/models/Wall_4711.txt");
    hvedCommand(L"loadRevit");
    mPrompts->queueFileName(L"/models/Pile_3.ctm");
    hvedCommand(L"loadCtm");
    const std::wstring file = wideOf(mFiles / "model.hvb");
    ASSERT_EQ(workingDb()->saveAs(file.c_str()), Vand::eOk);

    // The classes by name, as the database creates them while reading.
    const auto countClasses = [&file](int& revits, int& ctms) {
        // Both counts are reset before anything can fail, so an early return leaves zeros and not
        // the numbers of the previous call.
        revits = ctms = 0;
        HvDbDatabase copy(false, false);
        if (copy.readFile(file.c_str()) != Vand::eOk) return false;
        HvDbBlockTableRecordIterator* iterator = nullptr;
        if (copy.newEntityIterator(iterator, true, true) != Vand::eOk) return false;
        for (; !iterator->done(); iterator->step()) {
            RkDbEntity* entity = nullptr;
            // An entity that cannot be opened is skipped and not counted; one that opens is closed
            // again before the iterator steps on.
            if (iterator->getEntity(entity, KtDb::kForRead) != Vand::eOk) continue;
            if (HvSpRevit::cast(entity)) ++revits;
            if (HvSpCtm::cast(entity)) ++ctms;
            entity->close();
        }
        // The iterator is handed over through the reference parameter and belongs to this
        // function, which deletes it while the database it walks is still alive.
        delete iterator;
        return true;
    };
    int revits = 0;
    int ctms = 0;
    ASSERT_TRUE(countClasses(revits, ctms));
    EXPECT_EQ(revits, 1);
    EXPECT_EQ(ctms, 1);

    // The modules go in the reverse of the order in which SetUp loaded them.
    unloadPluginModule("Partsout.so");
    unloadPluginModule("Modelparts.so");
    // The result is not checked here: a refused read and a read without these classes both leave
    // the counts at 0.
    countClasses(revits, ctms);
    EXPECT_EQ(revits + ctms, 0) << "no class records without the module";
}

TEST_F(PartsoutTest, ImageTextureMakesOneRecordAndReusesItsUnit) {
    // The entity lives on the stack and is not added to a database here, yet setting an image must
    // already give it a texture record.
    HvSpRevit entity;
    entity.ResetImagePath(L"grass.jpg", 2.0);
    const DbObjectId record = entity.MaterialTextureTableRecordId();
    ASSERT_FALSE(record.isNull());
    entity.ResetImagePath(L"rock.jpg", 3.0);
    // A second image changes the existing record: the id stays the same, and the unit checked
    // below is still 1 after two calls.
    EXPECT_EQ(entity.MaterialTextureTableRecordId(), record);
    auto* material = HvDbMaterialTextureTableRecord::cast(record.object());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetTextureUnitNumber(), 1);
}

}  // namespace
