/*
 * Keeps the state of the entity being drawn and edits the nodes under its group: outlines, matrix,
 * colour and material. The group is set first, which empties it, and the geode next, so that the
 * geode is child 0 and the outline group child 1. Drawing calls then work on these, endEntity
 * applies the material, and clearEntityState drops the references. Colour, transparency and shape
 * matrix pass straight to the material-texture draw. The list helpers at the end hold no state and
 * leave the caller owning what they allocate.
 */
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include "database/HvDbCmColor.h"
#include "database/HvDbEntity.h"
#include "database/RkEntityGraphInfo.h"
#include "geometry/RkGeMatrix.h"
#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"
#include "graphics/gs_osg/SceneGraphNames.h"

#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/MatrixTransform>

namespace {

using namespace scenegraph;

constexpr float kOutlineGrey = 0.15f;
constexpr float kOutlineWidth = 2.0f;

// One outline part as grey line pairs under its own transform.
osg::ref_ptr<osg::MatrixTransform> makeOutlinePart(const KtArray<RkGePoint>& points, const RkGeMatrix& matrix) {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    for (int32_t i = 0; i < points.length(); ++i) vertices->push_back(osg::Vec3(points[i].x, points[i].y, points[i].z));
    osg::ref_ptr<osg::Geometry> lines = new osg::Geometry();
    lines->setName("LineOutGeo");
    lines->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec4Array> grey = new osg::Vec4Array();
    grey->push_back(osg::Vec4(kOutlineGrey, kOutlineGrey, kOutlineGrey, 1.0f));
    // One colour serves all vertices, so the array holds a single entry.
    lines->setColorArray(grey, osg::Array::BIND_OVERALL);
    osg::StateSet* state = lines->getOrCreateStateSet();
    state->setAttributeAndModes(new osg::LineWidth(kOutlineWidth));
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // Points are taken two by two and not joined into a strip: five points give the segments 0-1
    // and 2-3, and point 4 is not drawn.
    for (int32_t first = 0; first + 1 < points.length(); first += 2)
        lines->addPrimitiveSet(new osg::DrawArrays(GL_LINES, first, 2));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->setName("OutLineGeode");
    geode->addDrawable(lines);
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform(osg::Matrixd(static_cast<const double*>(matrix)));
    transform->setName("OutLineTransForm");
    transform->addChild(geode);
    return transform;
}

// N is the number of integers per record. With N = 3, seven integers give two records and the
// seventh is dropped; two integers give none, yet the answer is still true.
template <typename Record, int N>
bool toIndexRecords(const KtArray<int32_t>& source, KtArray<Record*>& target) {
    if (!target.isEmpty()) {
        for (int32_t i = 0; i < target.length(); ++i) delete target[i];
        target.removeAll();
    }
    if (source.isEmpty()) return false;
    for (int32_t i = 0; i + N <= source.length(); i += N) {
        auto* record = new Record();
        for (int j = 0; j < N; ++j) record->v[j] = source[i + j];
        target.append(record);
    }
    return true;
}

template <typename Record>
bool clearIndexRecords(KtArray<Record*>& list) {
    // Read before the list is emptied, since afterwards it would be true for each call.
    const bool wasEmpty = list.isEmpty();
    for (int32_t i = 0; i < list.length(); ++i) delete list[i];
    list.removeAll();
    return wasEmpty;
}

}  // namespace

HVRX_DEFINE_MEMBERS(RkVistacoreGeometry)

RkVistacoreGeometry::RkVistacoreGeometry(RkVistacoreDraw* owner)
    : mOwner(owner), mMaterialTextureDraw(std::make_unique<RkGsOsgMaterialTextureDraw>()) {}

// Defined here because the header only forward-declares the material-texture draw, and unique_ptr
// needs the complete type to delete it.
RkVistacoreGeometry::~RkVistacoreGeometry() = default;

// ---- Per-entity state ----

void RkVistacoreGeometry::setEntityGroup(osg::Group* group) {
    if (!group) return;
    mEntityGroup = group;
    group->removeChildren(0, group->getNumChildren());
}

bool RkVistacoreGeometry::setCurrentGeode(osg::Geode* geode) {
    mCurrentGeode = geode;
    if (!mEntityGroup) return false;
    // The order of the two adds matters: drawOutline looks for the outline group at index 1,
    // behind the geode.
    mEntityGroup->addChild(geode);
    osg::ref_ptr<osg::Group> outlines = new osg::Group();
    outlines->setName(kOutlineGroup);
    return mEntityGroup->addChild(outlines);
}

// The face image and the next light number are not reset, so they carry over from one entity to
// the next.
void RkVistacoreGeometry::clearEntityState() {
    mEntityGroup = nullptr;
    mCurrentGeode = nullptr;
    mModelNode = nullptr;
    mDrawGraphBase = nullptr;
    mMaterialTextureDraw->resetMaterialEntity();
}

// ---- Per-entity operations ----

bool RkVistacoreGeometry::applyEntityMaterial(RkDbEntity* entity) {
    return mMaterialTextureDraw->beginMaterialEntity(entity);
}

int RkVistacoreGeometry::setDrawContext(void* context) {
    if (context) mDrawGraphBase = context;
    return 0;
}

int RkVistacoreGeometry::isContextEntity(HvRxObject* object) {
    return mDrawGraphBase && HvDbEntity::cast(object) ? 1 : 0;
}

int RkVistacoreGeometry::commitModel() {
    if (mEntityGroup) {
        if (mModelNode) mEntityGroup->removeChild(mModelNode);
        // The geode stays referenced as the current one. Once it has no parent left, drawOutline
        // answers 0.
        if (mCurrentGeode) mEntityGroup->removeChild(mCurrentGeode);
    }
    mModelNode = nullptr;
    return 1;
}

int RkVistacoreGeometry::setShapeMatrix(const RkGeMatrix& matrix) {
    return mMaterialTextureDraw->setGeometryMatrix(matrix) ? 1 : 0;
}

int RkVistacoreGeometry::setEntityMatrix(const RkGeMatrix& matrix) {
    if (matrix == RkGeMatrix() || !mEntityGroup || mEntityGroup->getNumChildren() == 0) return 0;
    auto* transform = dynamic_cast<osg::MatrixTransform*>(mEntityGroup->getChild(0));
    if (!transform) {
        osg::ref_ptr<osg::MatrixTransform> made = new osg::MatrixTransform();
        made->setName(kEntityTransform);
        // Child 0 is taken each time because removal shifts the rest down, which also keeps their
        // order, geode before outlines. Adding to the transform before removing keeps a child
        // referenced throughout, so it is not deleted in between.
        for (unsigned int count = mEntityGroup->getNumChildren(); count > 0; --count) {
            made->addChild(mEntityGroup->getChild(0));
            mEntityGroup->removeChild(0u);
        }
        mEntityGroup->addChild(made);
        transform = made.get();
    } else if (transform->getName() != kEntityTransform) {
        // A matrix transform of another name holds a placement that is not this method's to
        // overwrite.
        return 0;
    }
    // Replaces the matrix and does not multiply: a second call leaves only the second matrix in
    // force.
    transform->setMatrix(osg::Matrixd(static_cast<const double*>(matrix)));
    return 1;
}

int RkVistacoreGeometry::endEntity() {
    // Must come before the reset, which unbinds the entity whose texture is applied here.
    mMaterialTextureDraw->applyMaterialTexture();
    mMaterialTextureDraw->resetMaterialEntity();
    return 1;
}

int RkVistacoreGeometry::setColor(HvDbCmColor* colour) {
    return colour && mMaterialTextureDraw->setGeometryColor(*colour) ? 1 : 0;
}

int RkVistacoreGeometry::setTransparency(uint16_t transparency) {
    return mMaterialTextureDraw->setGeometryTransparency(transparency) ? 1 : 0;
}

int RkVistacoreGeometry::drawOutline(int number, HvRxObject* parent, int count) {
    if (number != count || !parent) return 0;
    const HvDbEntity* entity = HvDbEntity::cast(parent);
    const RkEntityGraphInfo* info = entity ? entity->GetEntityGeoInfo() : nullptr;
    if (!info || info->GetSubOutLineNumGeo() < 1 || !mCurrentGeode || mCurrentGeode->getNumParents() == 0) return 0;
    // Goes through the geode's parent, not the entity group, because setEntityMatrix may have
    // moved both children under its transform.
    osg::Group* group = mCurrentGeode->getParent(0);
    osg::Group* outlines = group->getNumChildren() > 1 ? group->getChild(1)->asGroup() : nullptr;
    if (!outlines || outlines->getName() != kOutlineGroup) return 0;
    // Parts are numbered from 1. Empty ones are skipped, and the answer is 1 even if all were
    // empty.
    for (int part = 1; part <= info->GetSubOutLineNumGeo(); ++part) {
        KtArray<RkGePoint> points;
        RkGeMatrix matrix;
        info->GetGeoOutLineData(part, points, matrix);
        if (points.isEmpty()) continue;
        outlines->addChild(makeOutlinePart(points, matrix));
    }
    return 1;
}

// ---- List utilities ----

bool RkVistacoreGeometry::toIndexPairs(const KtArray<int32_t>& source, KtArray<tagGeIndex2*>& target) {
    return toIndexRecords<tagGeIndex2, 2>(source, target);
}

bool RkVistacoreGeometry::toIndexTriples(const KtArray<int32_t>& source, KtArray<RkGeTriangle*>& target) {
    return toIndexRecords<RkGeTriangle, 3>(source, target);
}

bool RkVistacoreGeometry::clearIndexPairs(KtArray<tagGeIndex2*>& list) { return clearIndexRecords(list); }

bool RkVistacoreGeometry::clearIndexTriples(KtArray<RkGeTriangle*>& list) { return clearIndexRecords(list); }

bool RkVistacoreGeometry::copyPointList(const KtArray<RkGePoint>& source, KtArray<RkGePoint*>& target) {
    if (source.isEmpty()) return false;
    target.setLength(source.length());
    // Guards the writes below against a target that did not reach the requested length.
    if (target.length() != source.length()) return false;
    for (int32_t i = 0; i < source.length(); ++i) target[i] = new RkGePoint(source[i]);
    return true;
}
