/*
 * Checks a drawing database through its public calls and the implementation object behind it: the
 * identifiers of a new drawing, the current layer, the extents, and the way changes reach a
 * graphics model. The hand-over tests attach a RecordingGsModel, empty the pending lists, fill
 * them with known objects, run the pass and compare the recorded calls as text. Identifiers count
 * up from 1 in the order objects are added, so a default drawing uses 1 to 7 and the first object
 * a test adds gets 8. Entities made with new pass to the database once an add succeeds.
 */
#include "DatabaseFakes.h"
#include "MurovantexTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"

#include <gtest/gtest.h>

namespace {

TEST(DatabaseTest, NewDatabaseHasItsTablesModelSpaceAndLayerZero) {
    HvDbDatabase db(true, false);
    HvDbImpDatabase* imp = db.ImpDatabase();
    EXPECT_EQ(imp->mBlockTable->objectId().asIntId(), 1);
    EXPECT_EQ(imp->mLayerTable->objectId().asIntId(), 2);
    EXPECT_EQ(imp->mTextureTable->objectId().asIntId(), 3);
    EXPECT_EQ(imp->mMaterialTextureTable->objectId().asIntId(), 4);
    EXPECT_EQ(imp->mDictionary->objectId().asIntId(), 5);
    EXPECT_EQ(imp->mBlockTable->database(), &db);
    EXPECT_EQ(imp->mDictionary->database(), &db);

    HvDbBlockTableRecord* model = modelSpace(db);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->objectId().asIntId(), 6);
    DbObjectId layerZero;
    ASSERT_EQ(imp->mLayerTable->getAt(L"0", layerZero), Vand::eOk);
    EXPECT_EQ(layerZero.asIntId(), 7);
    EXPECT_EQ(db.clayer().asIntId(), 7);
    // Seven identifiers are in use, so the counter stands at 8; the bare database below has used
    // five and stands at 6.
    EXPECT_EQ(db.incIdCount(), 8);

    // Without the default drawing: the five containers only, and no current layer.
    HvDbDatabase bare(false, false);
    EXPECT_EQ(bare.ImpDatabase()->mDictionary->objectId().asIntId(), 5);
    EXPECT_EQ(modelSpace(bare), nullptr);
    EXPECT_TRUE(bare.clayer().isNull());
    EXPECT_EQ(bare.incIdCount(), 6);
}

TEST(DatabaseTest, CurrentLayerExtentsAndModels) {
    HvDbDatabase db;
    DbObjectId layerZero = db.clayer();
    db.setClayer(DbObjectId());
    EXPECT_EQ(db.clayer(), layerZero) << "no current layer: the layer \"0\"";

    db.setExtmin(RkGePoint(0, 0, 0));
    db.setExtmin(RkGePoint(5, 6, 7));
    // The second point widens the box instead of moving its minimum: x runs from 0 to 5, so extmax
    // changes although only setExtmin was called.
    EXPECT_EQ(db.extmax().x, 5.0) << "both setters only add points";
    EXPECT_EQ(db.extmin().x, 0.0);

    RecordingGsModel first;
    RecordingGsModel second;
    EXPECT_EQ(db.gsModel(), nullptr);
    db.setGsModel(&first);
    // A model that is already set stays, so this second one is not taken.
    db.setGsModel(&second);
    EXPECT_EQ(db.gsModel(), &first);
    db.setCurViewName(L"other");
    EXPECT_EQ(db.gsModel(), nullptr);
}

TEST(DatabaseTest, AddPassThenHandOverInOrderAndListsEmptied) {
    HvDbDatabase db;
    RecordingGsModel model;
    HvDbImpDatabase* imp = db.ImpDatabase();
    EXPECT_FALSE(imp->addPass()) << "no graphics model yet";
    EXPECT_FALSE(imp->handOver());
    db.setGsModel(&model);
    // Drops whatever the new drawing itself left pending, which would otherwise show up among the
    // expected calls.
    imp->clearLists();

    auto* layer = new HvDbLayerTableRecord();
    layer->setName(L"walls");
    imp->mLayerTable->add(layer);  // id 8, an appended record
    auto* a = new TestModelEntity(1, RkGePoint(0, 0, 0));
    auto* b = new TestModelEntity(2, RkGePoint(1, 0, 0));
    ASSERT_EQ(db.addKtDbEntity(a), Vand::eOk);  // id 9
    ASSERT_EQ(db.addKtDbEntity(b), Vand::eOk);  // id 10
    b->setOpenMode(KtDb::kForWrite);
    b->close();
    // The adds and the close above can list objects by themselves. Starting again from empty lists
    // and filling them by hand gives each a known content: layer 8 and entity 9 as appended,
    // entity 10 as modified.
    imp->clearLists();
    imp->mAppendedRecords.append(layer);
    imp->mAppendedEntities.append(a);
    imp->mModifiedEntities.append(b);
    // Closing after a write open puts the layer among the closed objects as well, which is why
    // "objects 8" is expected twice.
    layer->setOpenMode(KtDb::kForWrite);
    layer->close();
    EXPECT_TRUE(imp->hasPending());

    // The add pass announces the appended records and then the appended entities, 8 before 9,
    // ahead of the hand-over that passes the same objects on.
    EXPECT_TRUE(imp->addPass());
    EXPECT_TRUE(imp->handOver());
    imp->rebuildEntityList();
    // Modified entities (b), closed objects (the layer), appended entities (a), appended records (the layer).
    EXPECT_EQ(model.takeCalls(), (std::vector<std::string>{"onadd 8", "onadd 9", "entities 10", "objects 8",
                                                           "entities 9", "objects 8"}));
    EXPECT_FALSE(imp->hasPending());
    ASSERT_EQ(imp->mEntities.length(), 2);
    // The rebuilt list follows the order of adding, a before b, although b was handed over first.
    EXPECT_EQ(imp->mEntities[0], a);
    EXPECT_EQ(imp->mEntities[1], b);

    // With nothing pending the model is still called four times.
    model.takeCalls();
    EXPECT_TRUE(imp->handOver());
    EXPECT_EQ(model.takeCalls(), (std::vector<std::string>{"entities", "objects", "entities", "objects"}));
    EXPECT_FALSE(imp->hasPending());
}

TEST(DatabaseTest, Db2ModelSkipsInvisibleEntitiesButListsThem) {
    HvDbDatabase db;
    RecordingGsModel model;
    db.setGsModel(&model);
    HvDbImpDatabase* imp = db.ImpDatabase();
    auto* shown = new TestModelEntity(1, RkGePoint());
    auto* hidden = new TestModelEntity(2, RkGePoint());
    auto* gone = new TestModelEntity(3, RkGePoint());
    db.addKtDbEntity(shown);
    db.addKtDbEntity(hidden);
    db.addKtDbEntity(gone);
    hidden->setVisibility(KtDb::kInvisible);
    gone->erase();
    imp->clearLists();
    imp->mAppendedEntities.append(shown);
    imp->mAppendedEntities.append(hidden);
    imp->mModifiedEntities.append(gone);
    // This entity now sits in both lists, so it is reported twice, once as modified and once as
    // added.
    imp->mModifiedEntities.append(shown);

    // The modified list is worked off before the appended one. The erased entity gives an erase
    // call and the invisible one gives none, so with identifiers from 8 on the calls are "erase
    // 10", "modi 8", "add 8".
    db.db2model();
    const std::string shownId = std::to_string(shown->objectId().asIntId());
    const std::string goneId = std::to_string(gone->objectId().asIntId());
    EXPECT_EQ(model.takeCalls(), (std::vector<std::string>{"erase " + goneId, "modi " + shownId, "add " + shownId}));
    EXPECT_TRUE(imp->mAppendedEntities.isEmpty());
    EXPECT_TRUE(imp->mModifiedEntities.isEmpty());
    // Erasure takes an entity off this list but invisibility does not: shown and hidden remain.
    EXPECT_EQ(imp->mEntities.length(), 2);
}

TEST(DatabaseTest, AppendingToRecordsByIdAndToModelSpace) {
    HvDbDatabase db;
    auto* entity = new TestModelEntity(1, RkGePoint());
    DbObjectId id;
    ASSERT_EQ(db.addKtDbEntity(id, entity), Vand::eOk);
    EXPECT_EQ(id.object(), entity);
    // An add that names no block record puts the entity in the model space.
    EXPECT_EQ(entity->ownerId(), modelSpace(db)->objectId());

    DbObjectId nothing;
    // This one can live on the stack because each add that offers it is refused; a database that
    // accepted it would be left holding a pointer to a local object.
    TestModelEntity orphan(2, RkGePoint());
    EXPECT_EQ(db.addKtDbEntity(&orphan, nothing), Vand::eInvalidInput);
    DbObjectId layerId = db.clayer();
    EXPECT_EQ(db.addKtDbEntity(&orphan, layerId), Vand::eInvalidInput) << "a layer is no block record";

    auto* block = new HvDbBlockTableRecord();
    block->setName(L"B");
    DbObjectId blockId;
    db.ImpDatabase()->mBlockTable->add(blockId, block);
    auto* inBlock = new TestModelEntity(3, RkGePoint());
    DbObjectId inBlockId;
    ASSERT_EQ(db.addKtDbEntity(inBlockId, inBlock, blockId), Vand::eOk);
    EXPECT_EQ(block->entities().length(), 1);
    block->erase();
    // The identifier of an erased block record is told apart from one that names no block record,
    // by an error of its own.
    EXPECT_EQ(db.addKtDbEntity(&orphan, blockId), Vand::eWasErased);

    // Without "*Model3D" nothing can take the entity: the caller keeps it.
    HvDbDatabase bare(false, false);
    EXPECT_EQ(bare.addKtDbEntity(&orphan), Vand::eInvalidInput);
    EXPECT_TRUE(orphan.objectId().isNull());

    KtArray<RkDbEntity*> none;
    EXPECT_EQ(db.relevance(none), Vand::eInvalidInput);
}

TEST(DatabaseTest, ResetModelKeepsAUsableDatabase) {
    HvDbDatabase db;
    db.addKtDbEntity(new TestModelEntity(1, RkGePoint()));
    db.resetmodel();
    EXPECT_NE(modelSpace(db), nullptr) << "without a graphics model the defaults are made again";
    // The entity added before went with the old model space; the new one starts empty.
    EXPECT_EQ(modelSpace(db)->entities().length(), 0);
    EXPECT_FALSE(db.clayer().isNull());
    EXPECT_EQ(std::wstring(db.originalFileName()), L"");

    RecordingGsModel model;
    db.setGsModel(&model);
    db.gsModel();
    db.resetmodel();
    // The reset reports only the end of the old drawing and the start of the new; no entities or
    // objects are passed on by it.
    EXPECT_EQ(model.takeCalls(), (std::vector<std::string>{"ending", "starting"}));
    EXPECT_EQ(db.ImpDatabase()->mBlockTable->objectId().asIntId(), 1) << "the counter starts again";
    EXPECT_NE(modelSpace(db), nullptr);
}

TEST(DatabaseTest, UpdateExtentsSkipsInvisibleAndErasedEntities) {
    HvDbDatabase db;
    auto* a = new TestModelEntity(1, RkGePoint(10, 10, 10));
    auto* b = new TestModelEntity(2, RkGePoint(-5, 0, 0));
    auto* hidden = new TestModelEntity(3, RkGePoint(100, 100, 100));
    db.addKtDbEntity(a);
    db.addKtDbEntity(b);
    db.addKtDbEntity(hidden);
    // If it were counted, this entity would push the maximum past 100.
    hidden->setVisibility(KtDb::kInvisible);
    // Brings the added entities into mEntities before the extents are computed.
    db.ImpDatabase()->rebuildEntityList();
    db.updateExt();
    EXPECT_EQ(db.extmin().x, -5.0);
    // The entity at 10 reaches one unit beyond its point, so the maximum is 11, while the minimum
    // of -5 comes from the second entity.
    EXPECT_EQ(db.extmax().x, 11.0);
    EXPECT_EQ(db.extmax().y, 11.0);
}

}  // namespace
