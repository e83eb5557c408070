// Changing and querying entities of the working drawing by identifier.
#include "ViewerDocumentTest.h"

#include "database/HvDbDatabase.h"
#include "database/HvDbEntity.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "database/RkDbTextureUnit.h"
#include "geometry/RkGeMatrix.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpSphere.h"
#include "shapes/HvSpTriMesh.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Checks the helpers that change or query entities of the working drawing by identifier:
// appearance, hidden state, extents, movement, erasing, textures and the collecting of ids. Each
// test builds its entities through the base fixture, calls a helper and reads the entities back
// directly. Where redraws matter, takeCommands is called first to drain earlier commands, so the
// next call shows only what the helper sent. An entity opened for write has to be closed by the
// test itself.
bool sameBox(const RkDbExtents& extents, const RkGePoint& low, const RkGePoint& high) {
    return extents.minPoint() == low && extents.maxPoint() == high;
}

// The unit box is what the extents helpers answer when there is nothing to measure: a null id, an
// empty array or a hidden entity.
const RkGePoint kUnitLow(0, 0, 0);
const RkGePoint kUnitHigh(1, 1, 1);

class EntityHelpersTest : public ViewerDocumentTest {
protected:
    // The entity of `id` open for write; the test closes it.
    static RkDbEntity* openForWrite(const DbObjectId& id) {
        RkDbObject* object = nullptr;
        EXPECT_EQ(hvdbOpenRkDbEntity(object, id, KtDb::kForWrite, false), Vand::eOk);
        return RkDbEntity::cast(object);
    }
    // Reads the entity straight from its id without opening it, so there is nothing to close
    // afterwards.
    static RkDbEntity* entityOf(const DbObjectId& id) { return RkDbEntity::cast(id.object()); }
};

TEST_F(EntityHelpersTest, SettersReachEverySubMeshAndIgnoreValuesAboveNinety) {
    DbObjectId multiId = addTestMultiMesh(2);
    DbObjectId boxId = addTestBox();
    auto* multi = HvMulSpTriMesh::cast(entityOf(multiId));
    ASSERT_NE(multi, nullptr);

    RkDbEntity* entity = openForWrite(multiId);
    // 91 is the first value above the limit. The values stay at 0, which shows that it is ignored
    // and not cut down to 90.
    SetEntityTransparency(entity, 91);
    SetEntityReflection(entity, 91);
    EXPECT_EQ(multi->transparency(), 0);
    EXPECT_EQ(multi->GetSubMesh(0)->ReFlex(), 0);

    // 90 itself is still accepted.
    SetEntityTransparency(entity, 90);
    SetEntityReflection(entity, 45);
    // Red sits in the lowest byte: 0x00302010 gives red 0x10, green 0x20 and blue 0x30.
    SetEntityColor(entity, 0x00302010);
    entity->close();
    // The multi-mesh and both of its sub-meshes are checked, because a setter has to change the
    // parent and pass the value on to each part.
    for (RkDbEntity* target : {static_cast<RkDbEntity*>(multi), static_cast<RkDbEntity*>(multi->GetSubMesh(0)),
                               static_cast<RkDbEntity*>(multi->GetSubMesh(1))}) {
        EXPECT_EQ(target->transparency(), 90);
        EXPECT_EQ(target->ReFlex(), 45);
        EXPECT_EQ(target->color().red(), 0x10);
        EXPECT_EQ(target->color().green(), 0x20);
        EXPECT_EQ(target->color().blue(), 0x30);
    }

    RkDbEntity* box = openForWrite(boxId);
    SetEntityTransparency(box, 30);
    box->close();
    EXPECT_EQ(entityOf(boxId)->transparency(), 30);
    // A null entity has to be ignored by all three setters; reaching the end of the test is the
    // check.
    SetEntityReflection(nullptr, 10);
    SetEntityTransparency(nullptr, 10);
    SetEntityColor(nullptr, 1);
}

TEST_F(EntityHelpersTest, HiddenStateTable) {
    DbObjectId visible = addTestBox(0);
    DbObjectId hidden = addTestBox(2);
    DbObjectId erased = addTestBox(4);
    setTestEntityHidden(hidden, true);
    cDeldDbGet(testIdArray({erased}));
    struct Case {
        const char* name;
        HvDbObjectIdArray ids;
        int state;
        bool allHidden;
    };
    // The state is 1 when all are hidden, -1 when none is and 0 for a mixture. An erased entity
    // counts as not hidden: beside a visible one it gives -1, beside a hidden one 0. An empty
    // array counts as all hidden, an array of null ids as none hidden. AreAllEntitiesHidden is
    // true exactly where the state is 1.
    const Case kCases[] = {
        {"empty", testIdArray({}), 1, true},
        {"only null ids", testIdArray({DbObjectId(), DbObjectId()}), -1, false},
        {"one hidden", testIdArray({hidden}), 1, true},
        {"hidden and visible", testIdArray({hidden, visible}), 0, false},
        {"visible and erased", testIdArray({visible, erased}), -1, false},
        {"hidden and erased", testIdArray({hidden, erased}), 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetEntitiesHiddenState(c.ids), c.state);
        EXPECT_EQ(AreAllEntitiesHidden(c.ids), c.allHidden);
    }
}

TEST_F(EntityHelpersTest, UnhideSetStateComparesTheSetWithTheArray) {
    DbObjectId a = addTestBox(0);
    DbObjectId b = addTestBox(2);
    // The set belongs to the current document client and not to this test, so it is emptied to
    // start from a known size.
    HvRxIdSet& unhidden = hvCurrentDocClient()->unhideSet();
    unhidden.clear();
    // An empty set and an empty array are of the same size, which answers 1.
    EXPECT_EQ(GetUnhideSetState(testIdArray({})), 1);
    EXPECT_EQ(GetUnhideSetState(testIdArray({a})), 1) << "smaller set, not all hidden";
    setTestEntityHidden(a, true);
    EXPECT_EQ(GetUnhideSetState(testIdArray({a})), -1) << "smaller set, all hidden";
    // The hidden state of a no longer decides once the set is as large as the array: one entry
    // against one id gives 1, and two against one gives -1.
    unhidden.emplace(a, testWorkingDatabase());
    EXPECT_EQ(GetUnhideSetState(testIdArray({a})), 1) << "same size";
    unhidden.emplace(b, testWorkingDatabase());
    EXPECT_EQ(GetUnhideSetState(testIdArray({a})), -1) << "larger set";
}

TEST_F(EntityHelpersTest, ExtentsOfEntitiesAndTheirDefaults) {
    DbObjectId first = addTestBox(0);
    DbObjectId second = addTestBox(4);
    // A test box is one unit wide, centred on its x position and on y 0, and stands on z 0. The
    // box at x 4 therefore spans 3.5 to 4.5.
    EXPECT_TRUE(sameBox(GetEntityExtents(first), RkGePoint(-0.5, -0.5, 0), RkGePoint(0.5, 0.5, 1)));
    EXPECT_TRUE(sameBox(GetEntityExtents(DbObjectId()), kUnitLow, kUnitHigh));
    EXPECT_TRUE(sameBox(GetEntitiesExtents(testIdArray({})), kUnitLow, kUnitHigh));
    EXPECT_TRUE(sameBox(GetEntitiesExtents(testIdArray({first, second})), RkGePoint(-0.5, -0.5, 0),
                        RkGePoint(4.5, 0.5, 1)));
    // A hidden first entity contributes the unit box.
    setTestEntityHidden(first, true);
    EXPECT_TRUE(sameBox(GetEntityExtents(first), kUnitLow, kUnitHigh));
    // The unit box (0, 0, 0) to (1, 1, 1) is joined with the second box (3.5, -0.5, 0) to (4.5,
    // 0.5, 1). That takes x from 0 to 4.5 and y from -0.5 to 1.
    EXPECT_TRUE(sameBox(GetEntitiesExtents(testIdArray({first, second})), RkGePoint(0, -0.5, 0),
                        RkGePoint(4.5, 1, 1)));
}

TEST_F(EntityHelpersTest, TransformEntitiesMovesVisibleEntitiesAndRedrawsOnce) {
    // A box moves its own geometry; a sphere is placed by its entity matrix.
    DbObjectId box = addTestBox(0);
    DbObjectId hidden = addTestBox(2);
    setTestEntityHidden(hidden, true);
    // The sphere is handed to the database by addKtDbEntity; the test closes it but does not
    // delete it.
    auto* sphere = new HvSpSphere();
    DbObjectId placed;
    ASSERT_EQ(testWorkingDatabase()->addKtDbEntity(placed, sphere), Vand::eOk);
    RkGeMatrix before;
    // A first shift along z gives the sphere a matrix that is not the identity. The later check
    // can then tell composing the two shifts from replacing the first one.
    before.setTranslation(RkGeVector(0, 0, 5));
    sphere->transformBy(before);
    sphere->close();
    // Drops the commands sent during the setup, so the check after TransformEntities sees only its
    // own.
    takeCommands();

    RkGeMatrix shift;
    shift.setTranslation(RkGeVector(10, 0, 0));
    // The null id and the hidden box stand before the sphere, so the sphere moves only if the loop
    // passes over them and goes on.
    TransformEntities(testIdArray({box, DbObjectId(), hidden, placed}), shift);
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"redrawall"});

    EXPECT_TRUE(sameBox(GetEntityExtents(box), RkGePoint(9.5, -0.5, 0), RkGePoint(10.5, 0.5, 1)));
    // The box has to be shown before it is measured, because a hidden entity answers the unit box.
    // Its place around x 2 proves that it was not moved.
    setTestEntityHidden(hidden, false);
    EXPECT_TRUE(sameBox(GetEntityExtents(hidden), RkGePoint(1.5, -0.5, 0), RkGePoint(2.5, 0.5, 1)));
    EXPECT_TRUE(sphere->GetHvDbShapeEntityMartix().isEqualTo(before * shift));

    TransformEntities(testIdArray({}), shift);
    // With no ids there is nothing to redraw, so no command may be sent.
    EXPECT_TRUE(takeCommands().empty());
}

TEST_F(EntityHelpersTest, ShowHighlightAndEraseByIdentifier) {
    DbObjectId a = addTestBox(0);
    DbObjectId b = addTestBox(2);
    setTestEntityHidden(a, true);
    ShowEntity(a);
    ShowEntity(DbObjectId());
    EXPECT_EQ(entityOf(a)->visibility(), KtDb::kVisible);

    HighlightEntities(testIdArray({a, DbObjectId()}));
    EXPECT_TRUE(entityOf(a)->isHighlight());
    EXPECT_FALSE(entityOf(b)->isHighlight());

    EraseEntities(testIdArray({b}));
    EXPECT_TRUE(entityOf(b)->isErased());
    EXPECT_FALSE(entityOf(a)->isErased());
}

TEST_F(EntityHelpersTest, ApplyTextureImageRecordsTheTextureOnEveryMesh) {
    const std::filesystem::path picture = mRoot / "brick.png";
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    DbObjectId mesh = addTestTriMesh();
    DbObjectId multi = addTestMultiMesh(2);
    DbObjectId box = addTestBox();
    takeCommands();

    // The plain box also answers 0, although it cannot take the texture; the last check of the
    // test shows that it got no texture record.
    for (const DbObjectId& id : {mesh, multi, box}) EXPECT_EQ(ApplyTextureImage(id, TextOfPath(picture)), 0);
    EXPECT_EQ(ApplyTextureImage(DbObjectId(), TextOfPath(picture)), 0);
    // Each of the four calls sends its own redraw, the one for the box and the one for the null id
    // included.
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>(4, L"redrawall"));

    auto* multiMesh = HvMulSpTriMesh::cast(entityOf(multi));
    // The texture is recorded per mesh, so the sub-meshes of the multi-mesh are checked in the
    // same way as the single mesh.
    std::vector<HvSpTriMesh*> meshes{HvSpTriMesh::cast(entityOf(mesh)), multiMesh->GetSubMesh(0),
                                     multiMesh->GetSubMesh(1)};
    for (HvSpTriMesh* textured : meshes) {
        ASSERT_NE(textured, nullptr);
        EXPECT_EQ(textured->TextureScale(), 40.0);
        auto* record = HvDbMaterialTextureTableRecord::cast(textured->MaterialTextureTableRecordId().object());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->TextureFace(), 3);
        EXPECT_EQ(record->TriMeshTyp(), 2);
        RkDbTextureUnit* unit = record->getTextureUnit(0);
        ASSERT_NE(unit, nullptr);
        RepeatStruct repeat = unit->GetRepeatStruct();
        EXPECT_EQ(repeat.repeatS, 100);
        EXPECT_EQ(repeat.repeatT, 100);
        EXPECT_EQ(repeat.first, 0.0);
        EXPECT_EQ(repeat.second, 0.0);
        EXPECT_TRUE(repeat.flag);
    }
    EXPECT_TRUE(entityOf(box)->MaterialTextureTableRecordId().isPtNULL());
}

TEST_F(EntityHelpersTest, CollectEntityAndLayerIds) {
    DbObjectId a = addTestBox(0);
    DbObjectId b = addTestTriMesh();
    // The array starts with a null id to show that CollectAllEntityIds appends: the length becomes
    // 3 and the new ids begin at index 1.
    HvDbObjectIdArray ids = testIdArray({DbObjectId()});
    CollectAllEntityIds(ids);
    ASSERT_EQ(ids.length(), 3);
    EXPECT_EQ(ids[1], a);
    EXPECT_EQ(ids[2], b);

    // CollectLayerIds, in contrast, empties the array first: the entity id put in here is gone
    // afterwards. Layer "0" is not collected, so a new drawing gives no layers.
    HvDbObjectIdArray layers = testIdArray({a});
    EXPECT_EQ(CollectLayerIds(layers), 0) << "only layer \"0\"";
    EXPECT_EQ(layers.length(), 0);

    HvDbLayerTable* table = nullptr;
    ASSERT_EQ(testWorkingDatabase()->getLayerTable(table, KtDb::kForWrite), Vand::eOk);
    auto* record = new HvDbLayerTableRecord();
    record->setName(L"地层");
    DbObjectId layerId;
    ASSERT_EQ(table->add(layerId, record), Vand::eOk);
    // The table was opened for write and is closed again before CollectLayerIds has to read the
    // layers.
    table->close();
    EXPECT_EQ(CollectLayerIds(layers), 1);
    ASSERT_EQ(layers.length(), 1);
    EXPECT_EQ(layers[0], layerId);
}

}  // namespace
