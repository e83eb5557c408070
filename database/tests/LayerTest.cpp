/*
 * Checks how layer records behave and how entities take, keep and report their layer. The fixture
 * builds a small database by hand and makes it the working one; the tests then append entities to
 * the model block record and look at layer ids, names and the list of modified entities. Filing is
 * checked by writing a record to a memory filer, rewinding it and reading the bytes into a second
 * record.
 */
#include "MurovantexTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/RkDbImpObject.h"
#include "database/filer/RkDbFileMemFiler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A working database with a block table ("*Model3D") and a layer table ("0").
class LayerTest : public ::testing::Test {
protected:
    // Each table gets its database and id before a record is added to it. The current layer comes
    // last because its id is known only once the layer table has taken the record.
    void SetUp() override {
        auto* blocks = new HvDbBlockTable();
        placeTable(blocks);
        mDb.ImpDatabase()->mBlockTable = blocks;
        auto* layers = new HvDbLayerTable();
        placeTable(layers);
        mDb.ImpDatabase()->mLayerTable = layers;
        mModel = new HvDbBlockTableRecord();
        mModel->setName(L"*Model3D");
        blocks->add(mModel);
        mLayer0 = new HvDbLayerTableRecord();
        mLayer0->setName(L"0");
        DbObjectId id;
        layers->add(id, mLayer0);
        mDb.setClayer(id);
        dbHostApplicationServices()->setWorkingDatabase(&mDb);
    }
    // Runs before mDb is destroyed with the fixture, so the host services are not left pointing at
    // a dead database.
    void TearDown() override { dbHostApplicationServices()->setWorkingDatabase(nullptr); }

    // Binds a table to mDb by hand: it takes the next number from the id counter, and the stub
    // links that id back to the table object.
    void placeTable(HvDbSymbolTable* table) {
        table->ImpObject()->mDatabase = &mDb;
        DbStub stub;
        stub.mId = mDb.incIdCount();
        stub.mObject = table;
        table->objectId(&stub);
    }

    HvDbLayerTable* layers() { return mDb.ImpDatabase()->mLayerTable; }

    BareDatabase mDb;
    HvDbBlockTableRecord* mModel = nullptr;
    HvDbLayerTableRecord* mLayer0 = nullptr;
};

}  // namespace

TEST_F(LayerTest, NewRecordAndLocking) {
    HvDbLayerTableRecord layer;
    EXPECT_FALSE(layer.isFrozen());
    EXPECT_FALSE(layer.isOff());
    EXPECT_FALSE(layer.isLocked());
    EXPECT_TRUE(layer.materialId().isNull());
    EXPECT_EQ(layer.trans(), 0);
    EXPECT_EQ(std::wstring(layer.description()), L"");
    // The 30 set here does not survive a lock: the value reads 60 while locked and 0 after
    // unlocking, not 30 again.
    layer.setTrans(30);
    layer.setIsLocked(true);
    EXPECT_EQ(layer.trans(), 60);
    layer.setIsLocked(false);
    EXPECT_EQ(layer.trans(), 0);
}

TEST_F(LayerTest, AppendedEntitiesTakeTheCurrentLayer) {
    auto* entity = new TestBoxEntity();
    mModel->appendDbEntity(entity);
    EXPECT_EQ(entity->layerId(), mLayer0->objectId());
    EXPECT_EQ(std::wstring(entity->layer()), L"0");

    auto* other = new HvDbLayerTableRecord();
    other->setName(L"Rock");
    layers()->add(other);
    // The lookup ignores case, so "rock" finds the layer named "Rock".
    EXPECT_EQ(entity->setLayer(L"rock"), Vand::eOk);
    EXPECT_EQ(entity->layerId(), other->objectId());
    // An unknown name still returns eOk and changes the text, so afterwards the name and the id
    // disagree.
    EXPECT_EQ(entity->setLayer(L"Sand"), Vand::eOk);
    EXPECT_EQ(std::wstring(entity->layer()), L"Sand");
    EXPECT_EQ(entity->layerId(), other->objectId()) << "a name no layer has keeps the id";
}

TEST_F(LayerTest, SetColorMarksLiveEntitiesOfUnlockedLayers) {
    auto* live = new TestBoxEntity();
    auto* erased = new TestBoxEntity();
    auto* elsewhere = new TestBoxEntity();
    mModel->appendDbEntity(live);
    mModel->appendDbEntity(erased);
    auto* other = new HvDbLayerTableRecord();
    other->setName(L"B");
    layers()->add(other);
    // The layer is set before the append, and appending must not replace it with the current one.
    elsewhere->setLayer(other->objectId());
    mModel->appendDbEntity(elsewhere);
    erased->erase(1);
    // An id read from a file, not yet resolved, counts by its number.
    auto* unresolved = new TestBoxEntity();
    mModel->appendDbEntity(unresolved);
    unresolved->ImpObject()->mLayerId = DbObjectId(mLayer0->objectId().asIntId());

    mLayer0->setColor(HvDbCmColor(1, 2, 3));
    EXPECT_EQ(mLayer0->color().red(), 1);
    // A reference to the live list, so the later checks see it after it is emptied.
    const KtArray<RkDbEntity*>& modified = mDb.ImpDatabase()->mModifiedEntities;
    // Of four entities two are marked, in the order of appending: the erased one and the one on
    // layer "B" are passed over.
    ASSERT_EQ(modified.length(), 2);
    EXPECT_EQ(modified[0], live);
    EXPECT_EQ(modified[1], unresolved);

    // Emptied first, so that a length of 0 below can come only from the lock.
    mDb.ImpDatabase()->mModifiedEntities.removeAll();
    mLayer0->setIsLocked(true);
    mLayer0->setColor(HvDbCmColor(4, 5, 6));
    EXPECT_EQ(mLayer0->color().red(), 4);
    EXPECT_EQ(modified.length(), 0) << "a locked layer marks none of its entities";
}

TEST_F(LayerTest, RecordFilingAndFlags) {
    auto* layer = new HvDbLayerTableRecord();
    layer->setName(L"L");
    // 127 characters and a terminator make 128 units, which at two bytes each are the 256 bytes
    // counted for the description below.
    layer->setDescription(std::wstring(127, L'd').c_str());
    layer->setIsOff(true);
    layer->setIsHidden(true);
    layer->setTrans(25);
    layers()->add(layer);
    EXPECT_TRUE(HvDbLayerTableRecord::isHidden(layer->objectId()));
    // The id of a block record names no layer, and the answer is false rather than a failure.
    EXPECT_FALSE(HvDbLayerTableRecord::isHidden(mModel->objectId()));

    RkDbFileMemFiler filer;
    layer->fileOut(&filer);
    // int16 1, frame (2 + 34 + 256), 3 bools, colour 31, id 4, description 256, 5 bools, int16.
    EXPECT_EQ(filer.tell(), 2 + 292 + 3 + 31 + 4 + 256 + 5 + 2);
    // Writing left the position at 595, the sum above, so reading has to go back to the start.
    filer.seek(0, 0);
    HvDbLayerTableRecord read;
    EXPECT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(std::wstring(read.description()), std::wstring(127, L'd'));
    EXPECT_TRUE(read.isOff());
    EXPECT_TRUE(read.isHidden());
    EXPECT_EQ(read.trans(), 25);
    EXPECT_EQ(std::wstring(read.name()), L"L");

    HvDbLayerTableIterator* iterator = nullptr;
    layers()->newIterator(iterator);
    std::unique_ptr<HvDbLayerTableIterator> owned(iterator);
    iterator->setSkipHidden(true);
    EXPECT_TRUE(iterator->getSkipHidden());
    EXPECT_EQ(iterator->length(), 2) << "the skip flags change nothing";
    iterator->start();
    HvDbLayerTableRecord* first = nullptr;
    EXPECT_EQ(iterator->getRecord(first), Vand::eOk);
    EXPECT_EQ(first, mLayer0);
    // Position 1 is the second of two records; one more step passes the end, where getRecord gives
    // eVersionZero.
    iterator->seekto(1);
    iterator->step();
    EXPECT_EQ(iterator->getRecord(first), Vand::eVersionZero);
}

TEST_F(LayerTest, SetLayerByIdAndRelevance) {
    TestBoxEntity entity;
    entity.ImpObject()->mDatabase = &mDb;
    EXPECT_EQ(entity.setLayer(mLayer0->objectId()), Vand::eOk);
    EXPECT_EQ(std::wstring(entity.layer()), L"0");

    TestBoxEntity read;
    // The id holds a bare number, as after reading a file. The call to relevance turns it into one
    // that reaches the record, and the layer name follows from that.
    read.ImpObject()->mLayerId = DbObjectId(mLayer0->objectId().asIntId());
    read.ImpObject()->mDatabase = &mDb;
    read.relevance();
    EXPECT_EQ(read.layerId().object(), mLayer0);
    EXPECT_EQ(std::wstring(read.layer()), L"0");
}
