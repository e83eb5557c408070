// The symbol and layer module loaded from a module list: the block and its
// references, the test layers, the layer moves and the model files of the
// selection and of a layer.
#include "PluginsTestSupport.h"

#include "database/HvDbBlockReference.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvGsInterface.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"
#include "modules/plugins/Glyphops.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvSpCylinder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Loads the module anew for each test and routes prompts into mPrompts, where a test queues
// answers beforehand and counts the file dialogs afterwards.
class GlyphopsTest : public PluginsTest {
protected:
    // A failed load leaves SetUp through the ASSERT, and gtest then skips the test body, so the
    // bodies can take the commands as registered.
    void SetUp() override {
        PluginsTest::SetUp();
        ASSERT_TRUE(loadPluginModule("Glyphops.so"));
        mPreviousSink = platform::setPromptSink(mPrompts);
    }
    // Undoes SetUp in reverse: the earlier sink goes back first, so that the scripted answers do
    // not stay in force for a later test.
    void TearDown() override {
        platform::setPromptSink(mPreviousSink);
        PluginsTest::TearDown();
    }

    // The command name goes into the failure text because one test body runs many commands. An
    // EXPECT lets the remaining commands run after a failure.
    static void run(const wchar_t* command) { EXPECT_EQ(hvedCommand(command), kHvedCommandRan) << command; }

    // The layer of that name, open for read until the next call, or null.
    static HvDbLayerTableRecord* layerNamed(const wchar_t* name) {
        HvDbLayerTable* layers = nullptr;
        if (workingDb()->getSymbolTable(layers, KtDb::kForRead) != Vand::eOk) return nullptr;
        DbObjectId id;
        // The lookup yields only an id, so the table can be closed here on both outcomes before
        // the record is reached through that id.
        const bool found = layers->getAt(name, id) == Vand::eOk;
        layers->close();
        return found ? HvDbLayerTableRecord::cast(id.object()) : nullptr;
    }

    // The entities in the block of that name, or -1 without the block.
    static int blockEntityCount(const wchar_t* name) {
        HvDbBlockTable* blocks = nullptr;
        workingDb()->getBlockTable(blocks, KtDb::kForRead);
        HvDbBlockTableRecord* record = nullptr;
        const bool found = blocks->getAt(name, record, KtDb::kForRead, false) == Vand::eOk;
        // Closed before the early return, so that a missing block does not leave the table open.
        blocks->close();
        if (!found) return -1;
        KtArray<RkDbEntity*> entities;
        record->GetEntArr(entities);
        record->close();
        return entities.length();
    }

    // The model-space entities of that class.
    template <class Entity>
    static std::vector<Entity*> entitiesOf() {
        // Keeps the order of modelEntities(), which the checks by index rely on. The cast answers
        // null for entities of other classes, and those are left out.
        std::vector<Entity*> found;
        for (RkDbEntity* entity : modelEntities()) {
            if (Entity* typed = Entity::cast(entity)) found.push_back(typed);
        }
        return found;
    }

    // The entity count of a model file read into a database of its own; -1 when it cannot be read.
    static int entitiesInModelFile(const fs::path& file) {
        // The entities read belong to this local database and go with it on return, so only their
        // number is handed out.
        HvDbDatabase copy(false, false);
        if (copy.readFile(platform::utf8ToWide(file.string()).c_str()) != Vand::eOk) return -1;
        HvDbBlockTableRecordIterator* iterator = nullptr;
        if (copy.newEntityIterator(iterator, true, true) != Vand::eOk) return -1;
        int count = 0;
        for (; !iterator->done(); iterator->step()) ++count;
        // The iterator is the caller's to delete, and it must go before the database it walks
        // leaves scope.
        delete iterator;
        return count;
    }

    // Shared with the prompt system while it is the sink. The fixture keeps its own pointer of the
    // derived type to queue answers and read the requests.
    std::shared_ptr<platform::ScriptedPromptResponder> mPrompts = std::make_shared<platform::ScriptedPromptResponder>();
    std::shared_ptr<platform::PromptSink> mPreviousSink;
    TestFolder mFiles;
};

TEST_F(GlyphopsTest, BlockReferencesNeedTheBlockAndAddOnePerRun) {
    // Without the block the command still counts as run. It just adds no reference and does not
    // make the block itself.
    run(L"InsertBlockReference");
    EXPECT_TRUE(entitiesOf<HvDbBlockReference>().empty()) << "no block yet";
    EXPECT_EQ(blockEntityCount(glyphops::kBlockName), -1);

    run(L"InsertBlock");
    EXPECT_EQ(blockEntityCount(glyphops::kBlockName), 1) << "the block holds one cylinder";
    run(L"InsertBlock");
    EXPECT_EQ(blockEntityCount(glyphops::kBlockName), 1) << "a block of that name exists: nothing changes";
    EXPECT_TRUE(entitiesOf<HvDbBlockReference>().empty());

    // Both runs place their reference at (150, 0, 0). The position does not advance, so the two
    // lie on top of each other.
    run(L"InsertBlockReference");
    run(L"InsertBlockReference");
    const std::vector<HvDbBlockReference*> references = entitiesOf<HvDbBlockReference>();
    ASSERT_EQ(references.size(), 2u);
    for (HvDbBlockReference* reference : references) {
        EXPECT_EQ(reference->position().x, 150);
        EXPECT_EQ(reference->position().y, 0);
        EXPECT_EQ(reference->position().z, 0);
    }
}

TEST_F(GlyphopsTest, SecondDrawTestAddsNoLayerAndDrawsOnLayerZero) {
    run(L"drawTest");
    run(L"drawTest");
    const std::vector<HvSpCylinder*> cylinders = entitiesOf<HvSpCylinder>();
    // Two cylinders per run. An ASSERT, because the checks below index the vector.
    ASSERT_EQ(cylinders.size(), 4u);
    std::vector<std::wstring> layers;
    for (HvSpCylinder* cylinder : cylinders) layers.push_back(cylinder->layer());
    // The first pair goes on the layer that the first run makes. The second run finds that layer
    // present, and its pair ends up on "0".
    EXPECT_EQ(layers, (std::vector<std::wstring>{L"图层TEST", L"图层TEST", L"0", L"0"}));
    EXPECT_EQ(cylinders[0]->transparency(), 90);
    EXPECT_EQ(cylinders[1]->Radius(), 30);

    EXPECT_NE(layerNamed(L"图层TEST"), nullptr);
}

TEST_F(GlyphopsTest, TestLayersAndTheirSwitches) {
    run(L"drawTestLayer");
    for (HvSpCylinder* cylinder : entitiesOf<HvSpCylinder>()) EXPECT_EQ(std::wstring(cylinder->layer()), L"图层3");
    // An ASSERT, because the next line dereferences the record.
    ASSERT_NE(layerNamed(L"图层3"), nullptr);
    EXPECT_EQ(layerNamed(L"图层3")->trans(), 50);

    // The command toggles: the first run switches the layer off, the second on again. The record
    // is fetched anew after each run, so the check sees the stored state.
    run(L"SetTestLayerOnOff");
    EXPECT_TRUE(layerNamed(L"图层1")->isOff());
    run(L"SetTestLayerOnOff");
    EXPECT_FALSE(layerNamed(L"图层1")->isOff());
    run(L"SetTestLayerWink");
    EXPECT_TRUE(layerNamed(L"图层1")->isWink());
    EXPECT_TRUE(layerNamed(L"图层2")->isWink());
    run(L"SetTestLayerColor");
    const HvDbCmColor white = layerNamed(L"图层1")->color();
    EXPECT_EQ(white.red(), 255);
    EXPECT_EQ(white.blue(), 255);
}

TEST_F(GlyphopsTest, TransparencyStepsDownByTwentyAndStartsAgainAtTheTop) {
    // from is written straight to the layer; steps holds the value expected after each following
    // run of the command.
    struct Case {
        int16_t from;
        std::vector<int16_t> steps;
    };
    // Each run takes 20 away and stops at 0: from 50 come 30 and 10, then 10 - 20 = -10 becomes 0.
    // Only a run that starts at exactly 0 jumps to 100, so -5 gives 0 and not 100.
    const Case kCases[] = {
        {100, {80, 60, 40, 20, 0, 100}},
        {50, {30, 10, 0, 100}},
        {-5, {0}},
    };
    // One drawing serves all the cases, since setTrans below sets the starting value for each.
    run(L"drawTestLayer");
    for (const Case& c : kCases) {
        layerNamed(L"图层3")->setTrans(c.from);
        std::vector<int16_t> steps;
        // Runs once per expected value, so both vectors have the same length and differ only in a
        // wrong step.
        for (size_t i = 0; i < c.steps.size(); ++i) {
            run(L"SetTestLayerTrans");
            steps.push_back(layerNamed(L"图层3")->trans());
        }
        EXPECT_EQ(steps, c.steps) << c.from;
    }
}

TEST_F(GlyphopsTest, CreateLayerMovesTheFirstEntityToTheSecondLayer) {
    // The only entity in the model, and so the first one the command meets.
    const DbObjectId box = addBox(RkGePoint(0, 0, 0));
    run(L"CreateLayer");
    EXPECT_NE(layerNamed(glyphops::kCreatedLayerA), nullptr);
    EXPECT_NE(layerNamed(glyphops::kCreatedLayerB), nullptr);
    EXPECT_EQ(std::wstring(entityOf(box)->layer()), glyphops::kCreatedLayerB);
}

TEST_F(GlyphopsTest, SavingTheSelectionAsksOnlyWithASelectionAndWritesAModel) {
    // Stays unselected, so that the count of 1 at the end shows that only the selection was
    // written.
    addBox(RkGePoint(0, 0, 0));
    const DbObjectId selected = addBox(RkGePoint(20, 0, 0));
    run(L"LayerSaveSelected");
    EXPECT_TRUE(mPrompts->fileDialogs().empty()) << "nothing selected: no dialog";

    // Highlighting is what makes the entity count as selected for the command.
    entityOf(selected)->highlight();
    // An empty answer stands for a cancelled dialog. The command must end normally and leave the
    // selection in place for the next run.
    mPrompts->queueFileName(std::nullopt);
    run(L"LayerSaveSelected");
    const fs::path file = mFiles / "selection.hvb";
    mPrompts->queueFileName(platform::utf8ToWide(file.string()));
    run(L"LayerSaveSelected");
    // The cancelled and the accepted dialog; the run without a selection asked for nothing.
    ASSERT_EQ(mPrompts->fileDialogs().size(), 2u);
    const platform::FileDialogRequest request = mPrompts->fileDialogs().back();
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.filter, L"RkMurovantex 图形 (*.hvb)|*.hvb|所有文件 (*.*)|*.*||");
    EXPECT_EQ(entitiesInModelFile(file), 1);
}

TEST_F(GlyphopsTest, SavingTheAnchorLayerWritesItsEntities) {
    // Keeps the model from being empty, so the missing dialog is due to the layer and not to an
    // empty drawing.
    addBox(RkGePoint(0, 0, 0), L"其他");
    run(L"LayerSaveByLayerByName");
    EXPECT_TRUE(mPrompts->fileDialogs().empty()) << "nothing on the layer: no dialog";

    addBox(RkGePoint(0, 0, 0), L"锚杆");
    addBox(RkGePoint(30, 0, 0), L"锚杆");
    const fs::path file = mFiles / "anchors.hvb";
    mPrompts->queueFileName(platform::utf8ToWide(file.string()));
    run(L"LayerSaveByLayerByName");
    // The model holds three boxes by now; the one on the other layer must not reach the file.
    EXPECT_EQ(entitiesInModelFile(file), 2);
}

TEST_F(GlyphopsTest, SceneFileGoesIntoTheFirstView) {
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    ASSERT_NE(manager, nullptr);
    // A static_cast checks nothing, so this relies on the device's views being FakeView objects.
    auto* view = static_cast<FakeView*>(manager->device()->viewAt(0));
    ASSERT_NE(view, nullptr);
    // Drops what was recorded up to here, so that the single match below comes from the command.
    world().take();
    run(L"InsertOSg");
    EXPECT_EQ(world().matching(view->name + L" openSceneFile").size(), 1u);
}

TEST_F(GlyphopsTest, CommandsGoWithTheModule) {
    unloadPluginModule("Glyphops.so");
    // Calls hvedCommand directly because run() expects success, while a command that went with its
    // module answers -5001.
    EXPECT_EQ(hvedCommand(L"drawTest"), -5001);
    EXPECT_TRUE(modelEntities().empty());
}

}  // namespace
