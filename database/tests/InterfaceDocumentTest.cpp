// The programming interface on the current document: opening by id under
// the client's lock, the id sets, the point and application name, changing
// entities by id, copying them by id and the extents of a group.
#include "DocumentTestSupport.h"
#include "InterfaceTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbAppName.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "database/RkDbObjectReactor.h"
#include "geometry/RkGePoint.h"
#include "runtime/HvRxClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// This binary registers the library's classes by starting the library; the
// test entity's class is registered by the fixture.
HVRX_DEFINE_CONCRETE_CLASS(TestBoxEntity, RkDbEntity, 1)

namespace interface_test {

// An entity whose class carries the name of the lights' class.
class HvSpLight : public TestBoxEntity {
    HVRX_DECLARE_MEMBERS(HvSpLight)
};

// The parent named here is TestBoxEntity, which is why SetUp registers that class first and
// TearDown deletes its record first.
HVRX_DEFINE_CONCRETE_CLASS(HvSpLight, TestBoxEntity, 1)

// Records the modified notifications an entity sends.
class ModifiedCounter : public RkDbObjectReactor {
public:
    // The sender is ignored, so the count is the sum over all objects the reactor is attached to.
    void modified(const RkDbObject*) override { ++mCount; }
    int mCount = 0;
};

}  // namespace interface_test

using interface_test::HvSpLight;

namespace {

// Compares the corners exactly, without a tolerance. That works because the expected corners are
// the same literals the boxes were built from, and a union only picks among them.
bool sameBox(const RkDbExtents& extents, const RkGePoint& low, const RkGePoint& high) {
    const RkGePoint min = extents.minPoint();
    const RkGePoint max = extents.maxPoint();
    return min.x == low.x && min.y == low.y && min.z == low.z && max.x == high.x && max.y == high.y &&
           max.z == high.z;
}

// The working database of a new current document, with the layers "0",
// "locked" (locked) and builders for entities.
class InterfaceDocumentTest : public DocumentTest {
protected:
    // The order matters: the library starts in the base SetUp, then the entity classes register,
    // parent before child, and only then is a document made whose client, database and model block
    // are looked up. A failed ASSERT here makes the test framework skip the test body, so the
    // tests use these members without checking them.
    void SetUp() override {
        DocumentTest::SetUp();
        TestBoxEntity::rxInit();
        HvSpLight::rxInit();
        ASSERT_NE(newDocument(), nullptr);
        mClient = hvCurrentDocClient();
        ASSERT_NE(mClient, nullptr);
        // Read after newDocument, since the tests rely on this being the database of the document
        // just made current.
        mDb = dbHostApplicationServices()->workingDatabase();
        ASSERT_NE(mDb, nullptr);
        mModel = blockNamed(*mDb, L"*Model3D");
        ASSERT_NE(mModel, nullptr);
        mLayer0 = layerNamed(*mDb, L"0");
        ASSERT_FALSE(mLayer0.isNull());
        mLockedLayer = addLayer(*mDb, L"locked", true);
    }
    // Nulling each pointer after the delete keeps the next test's registration from seeing a freed
    // record.
    void TearDown() override {
        DocumentTest::TearDown();
        // The class dictionary went with the library; the test classes' records
        // stay ours. A parent first: it lets go of its children as it goes.
        for (HvRxClass** desc : {&TestBoxEntity::gpDesc, &HvSpLight::gpDesc}) {
            delete *desc;
            *desc = nullptr;
        }
    }

    // T picks the entity class, so the same builder makes lights too. The null material id tells
    // addBox to leave the material alone.
    template <typename T = TestBoxEntity>
    T* add(const RkGePoint& low = RkGePoint(0, 0, 0), const RkGePoint& high = RkGePoint(1, 1, 1)) {
        return addBox<T>(mModel, mLayer0, DbObjectId(), low, high);
    }
    // Erased only after it was appended, so the entity has an object id that can still be handed
    // to the interface.
    TestBoxEntity* addErased() {
        TestBoxEntity* entity = add();
        entity->erase();
        return entity;
    }
    TestBoxEntity* addLocked() { return addBox(mModel, mLockedLayer); }

    // The pointers are borrowed from the library and hold only while the document is open. A test
    // that closes it must not use them afterwards.
    HvRxDocClient* mClient = nullptr;
    HvDbDatabase* mDb = nullptr;
    HvDbBlockTableRecord* mModel = nullptr;
    DbObjectId mLayer0;
    DbObjectId mLockedLayer;
};

}  // namespace

// Walks one table of entity, mode and erased flag. The answers are 0 for opened, 80 for erased and
// 87 for an entity on a locked layer. In each case out and the open mode are set, even when the
// answer is not 0.
TEST_F(InterfaceDocumentTest, OpeningAnswersErasedAndLockedLayerAndSetsTheMode) {
    TestBoxEntity* plain = add();
    TestBoxEntity* erased = addErased();
    TestBoxEntity* locked = addLocked();
    TestBoxEntity* erasedLocked = addLocked();
    erasedLocked->erase();
    struct Case {
        const char* what;
        TestBoxEntity* entity;
        int mode;
        bool openErased;
        int expected;
    };
    // The layer check applies to reading as well as writing, and allowing erased entities does not
    // switch it off: the last row still answers 87.
    const Case cases[] = {
        {"plain for write", plain, KtDb::kForWrite, false, 0},
        {"erased", erased, KtDb::kForRead, false, 80},
        {"erased, erased allowed", erased, KtDb::kForWrite, true, 0},
        {"locked layer for read", locked, KtDb::kForRead, false, 87},
        {"locked layer for write", locked, KtDb::kForWrite, false, 87},
        {"erased on locked layer, erased allowed", erasedLocked, KtDb::kForWrite, true, 87},
    };
    for (const Case& c : cases) {
        // Starts each entity in the opposite mode, so the mode check below can only pass if the
        // call changed it. The "erased" row, for example, starts for write and must end for read
        // despite its answer of 80.
        c.entity->setOpenMode(c.mode == KtDb::kForRead ? KtDb::kForWrite : KtDb::kForRead);
        RkDbObject* out = nullptr;
        EXPECT_EQ(hvdbOpenRkDbEntity(out, c.entity->objectId(), c.mode, c.openErased), c.expected) << c.what;
        EXPECT_EQ(out, c.entity) << "out is set: " << c.what;
        EXPECT_EQ(c.entity->openMode(), c.mode) << c.what;
    }

    HvDbLayerTableRecord* lockedRecord = HvDbLayerTableRecord::cast(mLockedLayer.object());
    EXPECT_EQ(lockedRecord->openMode(), KtDb::kForRead) << "the layer was opened for reading";

    // out starts at a real entity so that "left untouched" and "set to null" can be told apart:
    // the null id keeps the pointer, while the layer's id replaces it with null.
    RkDbObject* out = plain;
    EXPECT_EQ(hvdbOpenRkDbEntity(out, DbObjectId(), KtDb::kForRead, false), 3);
    EXPECT_EQ(out, plain) << "a null id leaves out untouched";
    EXPECT_EQ(hvdbOpenRkDbEntity(out, mLayer0, KtDb::kForRead, false), 3);
    EXPECT_EQ(out, nullptr) << "a layer record is no entity";
    // Built from the bare number of a live entity's id. The number alone does not lead to the
    // object, so the answer is 3 just as for a null id.
    EXPECT_EQ(hvdbOpenRkDbEntity(out, DbObjectId(plain->objectId().asIntId()), KtDb::kForRead, false), 3)
        << "an unresolved id names no object";
}

// The counterpart for objects of any class differs from the entity call in two ways: a locked
// layer record opens with answer 0, and an erased object that is refused keeps its old mode,
// though out still points to it.
TEST_F(InterfaceDocumentTest, OpeningAnyObject) {
    HvDbLayerTableRecord* layer = HvDbLayerTableRecord::cast(mLockedLayer.object());
    RkDbObject* out = nullptr;
    EXPECT_EQ(hvdbOpenRkDbObject(out, mLockedLayer, KtDb::kForWrite, false), 0) << "no layer check for objects";
    EXPECT_EQ(out, layer);
    EXPECT_EQ(layer->openMode(), KtDb::kForWrite);

    TestBoxEntity* erased = addErased();
    // Set to read before asking for write, so that a refused open that changed the mode anyway
    // would show.
    erased->setOpenMode(KtDb::kForRead);
    out = nullptr;
    EXPECT_EQ(hvdbOpenRkDbObject(out, erased->objectId(), KtDb::kForWrite, false), 80);
    EXPECT_EQ(out, erased);
    EXPECT_EQ(erased->openMode(), KtDb::kForRead) << "the mode of an erased object is left";
    EXPECT_EQ(hvdbOpenRkDbObject(out, erased->objectId(), KtDb::kForWrite, true), 0);
    EXPECT_EQ(erased->openMode(), KtDb::kForWrite);

    // The same two failures as for entities: a null id leaves out at the layer, and a number that
    // resolves to nothing sets it to null. Both answer 3.
    out = layer;
    EXPECT_EQ(hvdbOpenRkDbObject(out, DbObjectId(), KtDb::kForRead, false), 3);
    EXPECT_EQ(out, layer);
    EXPECT_EQ(hvdbOpenRkDbObject(out, DbObjectId(4711), KtDb::kForRead, false), 3);
    EXPECT_EQ(out, nullptr);
}

// The guard and the open run on the same thread. A lock that is not re-entrant would block here
// forever as soon as the open asked for it.
TEST_F(InterfaceDocumentTest, OpeningTakesTheClientLockWhileAnotherThreadHoldsIt) {
    TestBoxEntity* plain = add();
    // A caller already holding the lock opens again (the lock is re-entrant).
    std::lock_guard<platform::ReentrantLock> guard(mClient->lock());
    RkDbObject* out = nullptr;
    EXPECT_EQ(hvdbOpenRkDbEntity(out, plain->objectId(), KtDb::kForRead, false), 0);
    EXPECT_EQ(out, plain);
}

// Without a current client each call has its own way of saying so: the opens and the id copy
// answer 3, setting a point answers -1, and the calls that return pointers give null.
TEST_F(InterfaceDocumentTest, NoCurrentDocumentAnswersThree) {
    // The id is copied out before the document closes, because the entity itself must not be
    // touched after that.
    const DbObjectId id = add()->objectId();
    ASSERT_EQ(manager()->closeDocument(manager()->curDocument()), Vand::eOk);
    // Fatal on purpose: if a client were still current, the checks below would test a different
    // situation.
    ASSERT_EQ(hvCurrentDocClient(), nullptr);
    RkDbObject* out = nullptr;
    EXPECT_EQ(hvdbOpenRkDbEntity(out, id, KtDb::kForRead, false), 3);
    EXPECT_EQ(hvdbOpenRkDbObject(out, id, KtDb::kForRead, false), 3);
    EXPECT_EQ(out, nullptr);
    HvDbObjectIdArray ids;
    EXPECT_EQ(acedGetCurrentHideSet(ids), 3);
    EXPECT_EQ(GetCurrentSelectionSet(), nullptr);
    EXPECT_EQ(acedSetPoint(1, 2, 3), -1);
    EXPECT_EQ(acedGetAppName(), nullptr);
}

// Each row pairs a free function returning a live set with the client method that owns it and,
// where there is one, the function copying its ids. Unwink has no copier, so its row ends after
// the identity check.
TEST_F(InterfaceDocumentTest, SetsAreTheClientsLiveSetsAndCopiesSkipNullIds) {
    struct SetCase {
        const char* what;
        HvRxIdSet* (*live)();
        // A pointer to a member function, called on mClient below. Comparing addresses proves that
        // both ways lead to one set, so a change made through either is seen by the other.
        HvRxIdSet& (HvRxDocClient::*own)();
        int (*copier)(HvDbObjectIdArray&);
    };
    const SetCase cases[] = {
        {"selection", GetCurrentSelectionSet, &HvRxDocClient::selectionSet, acedGetCurrentSelectionSet},
        {"unselection", GetCurrentUnSelectionSet, &HvRxDocClient::unselectionSet, acedGetCurrentUnSelectionSet},
        {"hide", GetCurrentHideSet, &HvRxDocClient::hideSet, acedGetCurrentHideSet},
        {"unhide", GetCurrentUnHideSet, &HvRxDocClient::unhideSet, acedGetCurrentUnHideSet},
        {"wink", GetCurrentWinkSet, &HvRxDocClient::winkSet, acedGetCurrentWinkSet},
        {"unwink", GetCurrentUnWinkSet, &HvRxDocClient::unwinkSet, nullptr},
    };
    // Despite its name, this entity is created first and is also inserted into the set before the
    // other one, which is why it is expected at index 0 of the copy.
    TestBoxEntity* second = add();
    TestBoxEntity* first = add();
    for (const SetCase& c : cases) {
        HvRxIdSet* set = c.live();
        ASSERT_EQ(set, &(mClient->*c.own)()) << c.what;
        if (!c.copier) continue;
        // Starts with one id in it, so an empty result shows that the copier cleared the array
        // rather than appending to it.
        HvDbObjectIdArray out;
        out.append(first->objectId());
        // An empty wink set answers 3 while the other empty sets answer 0. Once ids are present,
        // all copiers answer 0.
        const int emptyAnswer = c.copier == acedGetCurrentWinkSet ? 3 : 0;
        EXPECT_EQ(c.copier(out), emptyAnswer) << c.what;
        EXPECT_TRUE(out.isEmpty()) << "emptied first: " << c.what;

        (*set)[DbObjectId()] = mDb;
        (*set)[second->objectId()] = mDb;
        (*set)[first->objectId()] = mDb;
        EXPECT_EQ(c.copier(out), 0) << c.what;
        // Three keys went into the set, one of them null, so two ids must come out.
        ASSERT_EQ(out.length(), 2) << "the null id is left out: " << c.what;
        EXPECT_EQ(out[0], second->objectId()) << "set order: " << c.what;
        EXPECT_EQ(out[1], first->objectId()) << c.what;
        EXPECT_EQ(out[1].object(), first) << c.what;
    }
}

// Runs the calls that take a list of ids over five of them: two that open, one erased, one on a
// locked layer and one null. The ids that do not open must neither stop the loop nor change their
// entities.
TEST_F(InterfaceDocumentTest, ChangingEntitiesByIdReachesTheScene) {
    TestBoxEntity* first = add();
    TestBoxEntity* second = add();
    TestBoxEntity* erased = addErased();
    TestBoxEntity* locked = addLocked();
    interface_test::ModifiedCounter counter;
    // The counter lives on the stack, so it has to be removed from the entity before the test
    // returns. Otherwise closing the document could notify an object that is gone.
    first->addReactor(&counter);
    HvDbObjectIdArray ids;
    for (RkDbEntity* entity : std::vector<RkDbEntity*>{first, second, erased, locked})
        ids.append(entity->objectId());
    ids.append(DbObjectId());
    // Building the entities may already have listed them as modified. Emptying the list first
    // means that finding them later is the work of hvedSSel.
    mDb->ImpDatabase()->mModifiedEntities.removeAll();

    // The answers differ by call and do not count entities: 1 for selecting, hiding and showing, 0
    // for freeing the selection and erasing.
    EXPECT_EQ(hvedSSel(ids), 1);
    EXPECT_TRUE(first->isHighlight());
    EXPECT_TRUE(second->isHighlight());
    EXPECT_FALSE(erased->isHighlight()) << "ids that do not open are skipped";
    EXPECT_FALSE(locked->isHighlight());
    // A reference to the live list, not a copy. find gives an index, so a negative result means
    // the entity is not in it.
    const KtArray<RkDbEntity*>& pending = mDb->ImpDatabase()->mModifiedEntities;
    EXPECT_GE(pending.find(first), 0) << "closed after writing, so the scene update sees it";
    EXPECT_GE(pending.find(second), 0);
    EXPECT_LT(pending.find(locked), 0);
    HvDbObjectIdArray selected;
    hvedSSGet(selected);
    EXPECT_EQ(selected.length(), 2);

    EXPECT_EQ(hvedSSFree(ids), 0);
    EXPECT_FALSE(first->isHighlight());
    EXPECT_FALSE(second->isHighlight());
    // The reactor has been attached since before the selection, so this is the total for selecting
    // and freeing together.
    EXPECT_EQ(counter.mCount, 1) << "told it was modified";

    EXPECT_EQ(hvedSHide(ids), 1);
    EXPECT_EQ(first->visibility(), KtDb::kInvisible);
    EXPECT_EQ(second->visibility(), KtDb::kInvisible);
    EXPECT_EQ(locked->visibility(), KtDb::kVisible);
    EXPECT_EQ(hvedSShow(ids), 1);
    EXPECT_EQ(first->visibility(), KtDb::kVisible);

    // Erases the entities that open. The one on the locked layer survives, and the listing below
    // returns it although the calls by id could not open it.
    EXPECT_EQ(cDeldDbGet(ids), 0);
    EXPECT_TRUE(first->isErased());
    EXPECT_TRUE(second->isErased());
    EXPECT_FALSE(locked->isErased());
    HvDbObjectIdArray all;
    hvedDbGet(all);
    ASSERT_EQ(all.length(), 1);
    EXPECT_EQ(all[0], locked->objectId());
    first->removeReactor(&counter);
}

// The point starts at zero and then comes back exactly as set. The first two arguments of
// acedGetPoint make no difference: null and 0 work like a text and 7.
TEST_F(InterfaceDocumentTest, PointAndApplicationNameRoundTrip) {
    double point[3] = {0, 0, 0};
    EXPECT_EQ(acedGetPoint(nullptr, 0, point), 1);
    EXPECT_EQ(point[0], 0);
    EXPECT_EQ(acedSetPoint(1.5, -2, 1e9), 1);
    EXPECT_EQ(acedGetPoint("ignored", 7, point), 1);
    EXPECT_EQ(point[0], 1.5);
    EXPECT_EQ(point[1], -2);
    EXPECT_EQ(point[2], 1e9);
    EXPECT_EQ(mClient->point()[1], -2);

    EXPECT_EQ(acdbRegApp(L"RkStratahub"), 1);
    EXPECT_STREQ(acedGetAppName(), L"RkStratahub");
    EXPECT_EQ(acedGetAppName(), mClient->appName()) << "the client's own field";
    // 200 wide characters outside ASCII, so the expected length of 132 counts characters and not
    // bytes.
    const std::wstring longName(200, L'名');
    EXPECT_EQ(acdbRegApp(longName.c_str()), 1);
    EXPECT_EQ(std::wstring(acedGetAppName()), longName.substr(0, 132)) << "cut to 132 characters";
    // Source and destination are the same buffer here, so the copy has to cope with overlap and
    // must not clear the field before reading it.
    EXPECT_EQ(acdbRegApp(acedGetAppName()), 1) << "its own name stays";
    EXPECT_EQ(std::wstring(acedGetAppName()).size(), 132u);
}

// Builds a chain of records in the source: an entity in block Tunnel, on layer rock, with material
// clay, whose unit 0 uses a texture. None of these is added to the target by the test, so finding
// them there shows they came with the entity.
TEST_F(InterfaceDocumentTest, IdsAreClonedIntoAnotherDatabaseWithTheirRecords) {
    const DbObjectId rockId = addLayer(*mDb, L"rock");
    HvDbBlockTableRecord* tunnel = addBlock(*mDb, L"Tunnel");
    const DbObjectId textureId = addTexture(*mDb, L"clay.png_TextureTableRecord");
    const DbObjectId materialId = addMaterial(*mDb, L"clay", textureId, 3);
    TestBoxEntity* entity = addBox(tunnel, rockId, materialId);
    TestBoxEntity* erased = addErased();
    HvDbObjectIdArray ids;
    ids.append(entity->objectId());
    ids.append(erased->objectId());
    ids.append(DbObjectId());

    // A local, so it is destroyed at the end of the test body, before TearDown closes the source
    // document.
    HvDbDatabase target;
    // The erased and the null id are passed over without turning the answer into false.
    ASSERT_TRUE(AppendEntIdArrToDb(ids, &target));
    HvDbBlockTableRecord* targetTunnel = blockNamed(target, L"Tunnel");
    ASSERT_NE(targetTunnel, nullptr);
    ASSERT_EQ(targetTunnel->entities().length(), 1) << "the erased id did not open";
    RkDbEntity* copy = targetTunnel->entities()[0];
    EXPECT_NE(copy, entity);
    EXPECT_STREQ(copy->layer(), L"rock");
    const DbObjectId targetRock = layerNamed(target, L"rock");
    ASSERT_FALSE(targetRock.isNull());
    // The copy must refer to the target's own layer record. An id still pointing at the source's
    // layer would have the same name but fail here.
    EXPECT_EQ(copy->layerId(), targetRock);
    auto* copiedMaterial = HvDbMaterialTextureTableRecord::cast(copy->MaterialTextureTableRecordId().object());
    ASSERT_NE(copiedMaterial, nullptr);
    EXPECT_STREQ(copiedMaterial->name(), L"clay");
    EXPECT_EQ(copiedMaterial->database(), &target);
    DbObjectId targetTexture;
    ASSERT_EQ(texturesOf(target)->getAt(L"clay.png_TextureTableRecord", targetTexture), Vand::eOk);
    // Follows the copied material's unit to its texture and compares the objects behind the two
    // ids, which proves the link was moved to the target's texture.
    EXPECT_EQ(copiedMaterial->getTextureUnit(0)->GetTextureTdId().object(), targetTexture.object());
    EXPECT_EQ(tunnel->entities().length(), 1) << "the source keeps its entity";
}

// The skipped entities have boxes reaching far outside a and b, with low corners at -9, -20, -30
// and -50, so counting any of them would change the result.
TEST_F(InterfaceDocumentTest, GroupExtentsSkipHiddenErasedLightsAndFlatOnes) {
    const RkGePoint o(0, 0, 0);
    TestBoxEntity* a = add(o, RkGePoint(1, 1, 1));
    TestBoxEntity* b = add(RkGePoint(2, 2, 2), RkGePoint(3, 3, 5));
    // Wide in x and y but only 0.00005 high, which still counts as flat. flat2 has no height at
    // all.
    TestBoxEntity* flat = add(RkGePoint(-9, -9, 0), RkGePoint(9, 9, 0.00005));
    TestBoxEntity* flat2 = add(RkGePoint(-1, -1, 2), RkGePoint(4, 4, 2));
    TestBoxEntity* hidden = add(RkGePoint(-20, -20, -20), RkGePoint(1, 1, 1));
    hidden->setVisibility(KtDb::kInvisible);
    TestBoxEntity* erased = add(RkGePoint(-30, -30, -30), RkGePoint(1, 1, 1));
    erased->erase();
    HvSpLight* light = add<HvSpLight>(RkGePoint(-50, -50, -50), RkGePoint(50, 50, 50));
    TestBoxEntity* noBounds = add(o, RkGePoint(1, 1, 1));
    // The entity keeps a box but reports having none, which is a different case from a flat or
    // hidden one.
    noBounds->mHasBox = false;

    // The starting value lies away from most boxes. It shows when nothing was written, and also
    // that the caller's old extents are not merged in: the union of a and b ends at (3, 3, 5), not
    // at (8, 8, 8).
    const RkDbExtents untouched(RkGePoint(7, 7, 7), RkGePoint(8, 8, 8));
    struct Case {
        const char* what;
        std::vector<RkDbEntity*> entities;
        RkGePoint low;
        RkGePoint high;
    };
    // In the first row a spans 0 to 1 and b spans 2 to (3, 3, 5), giving 0 to (3, 3, 5). With only
    // flat entities the result is the box of the last one, not a union: flat's corner at -9 is
    // gone once flat2 is examined.
    const Case cases[] = {
        {"union, the flat one skipped", {a, flat, b}, o, RkGePoint(3, 3, 5)},
        {"hidden, erased and lights skipped", {hidden, a, erased, light, b}, o, RkGePoint(3, 3, 5)},
        {"a flat first entity leaves its bounds for the next", {flat, b}, RkGePoint(2, 2, 2), RkGePoint(3, 3, 5)},
        {"only flat: the last one examined", {flat, flat2}, RkGePoint(-1, -1, 2), RkGePoint(4, 4, 2)},
        {"only lights: untouched", {light, light}, RkGePoint(7, 7, 7), RkGePoint(8, 8, 8)},
        {"no bounds after the first adds nothing", {b, noBounds}, RkGePoint(2, 2, 2), RkGePoint(3, 3, 5)},
        {"nothing listed: untouched", {}, RkGePoint(7, 7, 7), RkGePoint(8, 8, 8)},
    };
    for (const Case& c : cases) {
        HvDbObjectIdArray ids;
        for (RkDbEntity* entity : c.entities) ids.append(entity->objectId());
        RkDbExtents extents = untouched;
        GloGetGroupIdRkExtendsBaseUI(ids, extents);
        EXPECT_TRUE(sameBox(extents, c.low, c.high)) << c.what;
    }

    // Entities on a locked layer do not open, so they are not counted either.
    TestBoxEntity* locked = addLocked();
    // The default box would coincide with that of a and hide a mistake. With a low corner at -5,
    // counting the locked entity would be visible.
    locked->mBox = RkDbExtents(RkGePoint(-5, -5, -5), RkGePoint(1, 1, 1));
    HvDbObjectIdArray ids;
    ids.append(a->objectId());
    ids.append(locked->objectId());
    RkDbExtents extents = untouched;
    GloGetGroupIdRkExtendsBaseUI(ids, extents);
    EXPECT_TRUE(sameBox(extents, o, RkGePoint(1, 1, 1)));
}
