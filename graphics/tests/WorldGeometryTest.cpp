// The world-geometry frame: per-entity operations, the wrapping of the
// current geometry, outlines, the material binding and the list utilities.
#include "GraphicsTestSupport.h"

#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/RkEntityGraphInfo.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGeVector.h"
#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "shapes/HvSpBox.h"

#include <osg/BlendColor>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/MatrixTransform>

namespace {

// A frame with an entity group and a current geode, as the scene model sets
// it, in a session (entities are recognised by their registered classes).
class WorldGeometryTest : public SessionTest {
protected:
    // The entity group goes in before the geode: a frame without an entity group refuses a current
    // geode, so the reverse order would leave the fixture without one.
    void SetUp() override {
        SessionTest::SetUp();
        mFrame->setEntityGroup(mGroup);
        mFrame->setCurrentGeode(mGeode);
    }

    RkVistacoreDraw mDraw;
    // Points into mDraw, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    RkVistacoreGeometry* mFrame = mDraw.geometryFrame();
    osg::ref_ptr<osg::Group> mGroup = new osg::Group();
    osg::ref_ptr<osg::Geode> mGeode = new osg::Geode();
};

TEST_F(WorldGeometryTest, TheContextHandsOutItsFrameAndTraits) {
    EXPECT_EQ(mDraw.geometry(), mFrame);
    EXPECT_EQ(mDraw.worldGeometry(), mFrame);
    EXPECT_NE(mDraw.subEntityTraits(), nullptr);
    // The context and its frame each hold a material texture draw of their own; the tests below
    // read the current geometry and the bound entity from the frame's.
    EXPECT_NE(mDraw.materialTextureDraw(), mFrame->materialTextureDraw());
    EXPECT_EQ(mFrame->owner(), &mDraw);
    EXPECT_EQ(mDraw.isA(), nullptr) << "neither class is registered";
    EXPECT_EQ(mFrame->isA(), nullptr);
}

TEST_F(WorldGeometryTest, EntityGroupStartsWithTheGeodeAndTheOutlineGroup) {
    // The names are joined with a bar. The geode has no name, so the text begins with the bar.
    EXPECT_EQ(childNames(mGroup), "|OutLineGp");
    EXPECT_EQ(mGroup->getChild(0), mGeode.get());
    // A new entity group is emptied first.
    osg::ref_ptr<osg::Group> next = new osg::Group();
    // A leftover child that setEntityGroup has to drop.
    next->addChild(new osg::Group());
    mFrame->setEntityGroup(next);
    EXPECT_EQ(next->getNumChildren(), 0u);
    // A null group is ignored: the frame keeps the group it has.
    mFrame->setEntityGroup(nullptr);
    EXPECT_EQ(mFrame->entityGroup(), next.get());
    // Clearing the state does let go of the group, and from then on a current geode is refused.
    mFrame->clearEntityState();
    EXPECT_FALSE(mFrame->setCurrentGeode(new osg::Geode()));
}

TEST_F(WorldGeometryTest, EntityMatrixWrapsEverythingOnceAndIsReused) {
    // The cone brings the group to three children, one more than the geode and the outline group,
    // so that the wrapping below has drawn content to move as well.
    mFrame->cone(RkGePoint(), 1, 1);
    EXPECT_EQ(mFrame->setEntityMatrix(RkGeMatrix()), 0) << "the identity changes nothing";
    EXPECT_EQ(mGroup->getNumChildren(), 3u);
    ASSERT_EQ(mFrame->setEntityMatrix(RkGeMatrix::translation(RkGeVector(1, 0, 0))), 1);
    ASSERT_EQ(childNames(mGroup), "RkTransEntity");
    auto* transform = dynamic_cast<osg::MatrixTransform*>(mGroup->getChild(0));
    EXPECT_EQ(transform->getNumChildren(), 3u);
    // The second matrix replaces the first instead of being multiplied with it: the translation
    // ends as (0, 2, 0), not (1, 2, 0). The transform is recognised by its name, which is why
    // renaming it below stops the reuse.
    ASSERT_EQ(mFrame->setEntityMatrix(RkGeMatrix::translation(RkGeVector(0, 2, 0))), 1);
    EXPECT_EQ(mGroup->getChild(0), transform);
    EXPECT_EQ(transform->getMatrix().getTrans(), osg::Vec3d(0, 2, 0));

    // A first child that is a matrix transform of another name is left alone.
    transform->setName("Other");
    EXPECT_EQ(mFrame->setEntityMatrix(RkGeMatrix::translation(RkGeVector(5, 5, 5))), 0);
    mFrame->clearEntityState();
    // With no entity group there is nothing to wrap, and the answer is 0 again.
    EXPECT_EQ(mFrame->setEntityMatrix(RkGeMatrix::translation(RkGeVector(5, 5, 5))), 0);
}

TEST_F(WorldGeometryTest, ShapeMatrixColourAndTransparencyShareOneWrapper) {
    HvDbCmColor red(255, 0, 0);
    // Without a current geometry the three calls answer differently, the matrix with 1 and the
    // others with 0, yet none of them adds a node. A result of 1 from setShapeMatrix is therefore
    // no proof that a wrapper exists.
    EXPECT_EQ(mFrame->setShapeMatrix(RkGeMatrix::translation(RkGeVector(1, 1, 1))), 1) << "no geometry yet";
    EXPECT_EQ(mFrame->setColor(&red), 0);
    EXPECT_EQ(mFrame->setTransparency(30), 0);
    EXPECT_EQ(childNames(mGroup), "|OutLineGp");

    // A cylinder makes three drawables. The side is the current geometry afterwards, so only the
    // side moves into the wrapper and the two caps remain in the geode.
    ASSERT_EQ(mFrame->cylinder(RkGePoint(), 1, 2), 1);
    osg::Geometry* side = mFrame->materialTextureDraw()->currentGeometry();
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(mFrame->setShapeMatrix(RkGeMatrix::translation(RkGeVector(0, 0, 3))), 1);
    EXPECT_EQ(mFrame->setColor(&red), 1);
    EXPECT_EQ(mFrame->setTransparency(30), 1);
    // Whichever of the three calls comes first makes the wrapper; the other two must find it
    // again, or the names would be counted more than once.
    EXPECT_EQ(countNamed(mGroup, "RkTransForm"), 1);
    EXPECT_EQ(countNamed(mGroup, "RkTransGeo"), 1);
    auto* wrapper = dynamic_cast<osg::MatrixTransform*>(findNamed(mGroup, "RkTransForm"));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getParent(0), mGroup.get()) << "beside the geometry's former geode";
    EXPECT_EQ(side->getParent(0)->getName(), "RkTransGeo");
    EXPECT_EQ(mGeode->getNumDrawables(), 2u) << "the caps stay";
    // The matrix given before there was a geometry has no part in the result, which would
    // otherwise be (1, 1, 4).
    EXPECT_EQ(wrapper->getMatrix().getTrans(), osg::Vec3d(0, 0, 3));
    HvDbCmColor shown;
    ASSERT_TRUE(getNodeMaterialColor(wrapper, shown));
    EXPECT_EQ(shown, red);
    auto* blend = dynamic_cast<osg::BlendColor*>(wrapper->getStateSet()->getAttribute(osg::StateAttribute::BLENDCOLOR));
    ASSERT_NE(blend, nullptr);
    // Transparency counts in percent and the blend colour holds opacity: 1 - 30 / 100 = 0.7.
    EXPECT_FLOAT_EQ(blend->getConstantColor().a(), 0.7f);
    // The current geometry carries one default texture coordinate per vertex.
    EXPECT_EQ(side->getTexCoordArray(0)->getNumElements(), side->getVertexArray()->getNumElements());
}

TEST_F(WorldGeometryTest, OutlinesOfAMultiPartEntityAreGreyLinePairs) {
    HvSpBox parent;
    RkGeMatrix lifted = RkGeMatrix::translation(RkGeVector(0, 0, 1));
    // An odd number of points, to show what happens to the one left over: 0-1 and 2-3 become lines
    // and point 4 is dropped.
    KtArray<RkGePoint> five;
    for (int i = 0; i < 5; ++i) five.append(RkGePoint(i, 0, 0));
    KtArray<RkGePoint> two;
    two.append(RkGePoint(0, 0, 0));
    two.append(RkGePoint(0, 1, 0));
    parent.SetEntityInfoOutLine(lifted, five);
    parent.SetEntityInfoOutLine(lifted, two);

    EXPECT_EQ(mFrame->drawOutline(0, nullptr, 0), 0);
    // The outlines belong to the whole entity and are drawn once, when the part's number equals
    // the number of parts. The two transforms found below show that this call added none.
    EXPECT_EQ(mFrame->drawOutline(2, &parent, 3), 0) << "not the last part";
    ASSERT_EQ(mFrame->drawOutline(3, &parent, 3), 1);
    // Child 0 is the geode; the outline group follows it.
    osg::Group* outlines = mGroup->getChild(1)->asGroup();
    ASSERT_EQ(childNames(outlines), "OutLineTransForm|OutLineTransForm");
    auto* part = dynamic_cast<osg::MatrixTransform*>(outlines->getChild(0));
    EXPECT_EQ(part->getMatrix().getTrans(), osg::Vec3d(0, 0, 1));
    osg::Geode* geode = part->getChild(0)->asGeode();
    EXPECT_EQ(geode->getName(), "OutLineGeode");
    osg::Geometry* lines = geode->getDrawable(0)->asGeometry();
    EXPECT_EQ(lines->getName(), "LineOutGeo");
    ASSERT_EQ(lines->getNumPrimitiveSets(), 2u) << "five points make two pairs";
    auto* second = dynamic_cast<osg::DrawArrays*>(lines->getPrimitiveSet(1));
    EXPECT_EQ(second->getMode(), static_cast<GLenum>(GL_LINES));
    // The second pair starts at vertex 2 because the pairs do not share points: this is a list of
    // separate lines, not a strip.
    EXPECT_EQ(second->getFirst(), 2);
    EXPECT_EQ(second->getCount(), 2);
    auto* colours = dynamic_cast<osg::Vec4Array*>(lines->getColorArray());
    ASSERT_EQ(colours->size(), 1u);
    EXPECT_FLOAT_EQ((*colours)[0].r(), 0.15f);
    auto* width = dynamic_cast<osg::LineWidth*>(lines->getStateSet()->getAttribute(osg::StateAttribute::LINEWIDTH));
    EXPECT_FLOAT_EQ(width->getWidth(), 2.0f);
    EXPECT_EQ(lines->getStateSet()->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
}

TEST_F(WorldGeometryTest, DrawingGraphBaseAndCurrentGeodeRemoval) {
    int base = 0;
    HvSpBox entity;
    EXPECT_EQ(mFrame->isContextEntity(&entity), 0);
    // Only whether a context is set matters here, so the address of an int will do. Before this
    // call even a real entity is answered with 0.
    mFrame->setDrawContext(&base);
    mFrame->setDrawContext(nullptr);  // kept
    EXPECT_EQ(mFrame->isContextEntity(&entity), 1);
    // With a context set, an object that is not an entity is still turned down.
    EXPECT_EQ(mFrame->isContextEntity(&mDraw), 0);

    // Nothing was drawn into the current geode; committing takes it out of the group and leaves
    // the outline group.
    EXPECT_EQ(mFrame->commitModel(), 1);
    EXPECT_EQ(childNames(mGroup), "OutLineGp");
}

TEST(ListUtilitiesTest, IndexRecordsAndPointCopies) {
    KtArray<int32_t> seven;
    for (int32_t i = 0; i < 7; ++i) seven.append(i);
    KtArray<tagGeIndex2*> pairs;
    // Seven indices give the pairs (0, 1), (2, 3) and (4, 5); the incomplete last record is left
    // out. The triples below likewise stop at (3, 4, 5).
    ASSERT_TRUE(RkVistacoreGeometry::toIndexPairs(seven, pairs));
    ASSERT_EQ(pairs.length(), 3);
    EXPECT_EQ(pairs[2]->v[0], 4);
    EXPECT_EQ(pairs[2]->v[1], 5);
    KtArray<RkGeTriangle*> triples;
    ASSERT_TRUE(RkVistacoreGeometry::toIndexTriples(seven, triples));
    ASSERT_EQ(triples.length(), 2);
    EXPECT_EQ(triples[1]->v[2], 5);
    // A new conversion frees what the target held.
    EXPECT_FALSE(RkVistacoreGeometry::toIndexPairs(KtArray<int32_t>(), pairs));
    EXPECT_TRUE(pairs.isEmpty());
    // The answer tells whether the list was empty already, not whether clearing worked: false
    // while two triples are freed, true on the next call.
    EXPECT_FALSE(RkVistacoreGeometry::clearIndexTriples(triples));
    EXPECT_TRUE(RkVistacoreGeometry::clearIndexTriples(triples));
    EXPECT_TRUE(RkVistacoreGeometry::clearIndexPairs(pairs));

    KtArray<RkGePoint> points;
    KtArray<RkGePoint*> copies;
    EXPECT_FALSE(RkVistacoreGeometry::copyPointList(points, copies));
    points.append(RkGePoint(1, 2, 3));
    ASSERT_TRUE(RkVistacoreGeometry::copyPointList(points, copies));
    ASSERT_EQ(copies.length(), 1);
    EXPECT_EQ(copies[0]->y, 2.0);
    // The copies are allocated one by one and belong to the caller, unlike the index records,
    // which have clearing functions.
    delete copies[0];
}

// Binding an entity's material texture needs the working database's table.
using MaterialBindingTest = SessionTest;

TEST_F(MaterialBindingTest, EntitiesWithARecordAreBoundUntilTheEntityEnds) {
    RkVistacoreDraw draw;
    RkVistacoreGeometry* frame = draw.geometryFrame();
    auto* plain = static_cast<HvSpBox*>(addEntity(new HvSpBox()));
    // A box without a material record is not bound, and neither is a null entity.
    EXPECT_FALSE(frame->applyEntityMaterial(plain));
    EXPECT_FALSE(frame->applyEntityMaterial(nullptr));

    HvDbMaterialTextureTable* table = nullptr;
    ASSERT_EQ(db()->getSymbolTable(table, KtDb::kForWrite), Vand::eOk);
    auto* record = new HvDbMaterialTextureTableRecord();
    record->setName(L"Stone");
    DbObjectId id;
    // Adding the record fills in the id through which the box refers to it below.
    table->add(id, record);
    table->close();
    auto* textured = static_cast<HvSpBox*>(addEntity(new HvSpBox()));
    textured->MaterialTextureTableRecordId(id);
    ASSERT_TRUE(frame->applyEntityMaterial(textured));
    RkGsOsgMaterialTextureDraw* binding = frame->materialTextureDraw();
    EXPECT_EQ(binding->boundEntity(), textured);
    // The binding finds the very record that was added, by way of the id held by the box.
    EXPECT_EQ(binding->materialRecord(), record);
    // Ending the entity drops the entity, its record and the extents together, so nothing carries
    // over to the next entity.
    EXPECT_EQ(frame->endEntity(), 1);
    EXPECT_EQ(binding->boundEntity(), nullptr);
    EXPECT_EQ(binding->materialRecord(), nullptr);
    EXPECT_FALSE(binding->entityExtents().isValidExtends());
}

}  // namespace
