#include "graphics/gs_osg/BoxMergingGeode.h"

#include <osgUtil/CullVisitor>
#include <osgUtil/RenderBin>

#include <algorithm>

namespace {

constexpr unsigned int kCorners = 4;

// A face that draws as nothing but its quad: no state, callbacks, colours,
// texture coordinates or attributes of its own.
bool drawsOnlyItsQuad(const osg::Geometry& face) {
    return !face.getStateSet() && !face.getCullCallback() && !face.getDrawCallback() && !face.getColorArray() &&
           !face.getSecondaryColorArray() && !face.getFogCoordArray() && face.getTexCoordArrayList().empty() &&
           face.getVertexAttribArrayList().empty();
}

// A face as a box draws it: four vertices with a normal each, one quad.
const osg::Geometry* plainQuad(const osg::Drawable* drawable) {
    const osg::Geometry* face = drawable ? drawable->asGeometry() : nullptr;
    if (!face || !drawsOnlyItsQuad(*face)) return nullptr;
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(face->getVertexArray());
    const auto* normals = dynamic_cast<const osg::Vec3Array*>(face->getNormalArray());
    if (!vertices || vertices->size() != kCorners || !normals || normals->size() != kCorners ||
        face->getNormalBinding() != osg::Geometry::BIND_PER_VERTEX || face->getNumPrimitiveSets() != 1)
        return nullptr;
    const auto* quad = dynamic_cast<const osg::DrawArrays*>(face->getPrimitiveSet(0));
    if (!quad || quad->getMode() != GL_QUADS || quad->getFirst() != 0 || quad->getCount() != kCorners)
        return nullptr;
    return face;
}

// Whether the bin draws its drawables in the order the cull visitor hands
// them over (grouped by state), so that one draw of the six quads in face
// order lays down the same pixels as six draws.
bool drawsInTraversalOrder(osgUtil::CullVisitor& cull) {
    const osgUtil::RenderBin* bin = cull.getCurrentRenderBin();
    if (!bin || bin->getSortCallback()) return false;
    const osgUtil::RenderBin::SortMode mode = bin->getSortMode();
    return mode == osgUtil::RenderBin::SORT_BY_STATE || mode == osgUtil::RenderBin::TRAVERSAL_ORDER;
}

// The smallest eye distance of the box's corners, as the cull visitor
// measures depth for its near and far planes. The distance is linear in the
// corner, so each coordinate's term is at its least at one end of the box:
// that corner is the nearest, and its distance is worked out exactly as the
// corner-by-corner search would (rounding keeps the order of the sums).
double nearestDepth(const osg::BoundingBox& box, const osg::Matrix& modelView) {
    const float x = modelView(0, 2) > 0.0 ? box.xMax() : box.xMin();
    const float y = modelView(1, 2) > 0.0 ? box.yMax() : box.yMin();
    const float z = modelView(2, 2) > 0.0 ? box.zMax() : box.zMin();
    return -(static_cast<double>(x) * modelView(0, 2) + static_cast<double>(y) * modelView(1, 2) +
             static_cast<double>(z) * modelView(2, 2) + modelView(3, 2));
}

// Whether no face of a box within `bounds` can be culled by the current
// culling set: the frustum test of a face, whose box lies within `bounds`,
// passes when `bounds` lies wholly inside every plane still tested, and no
// occluder could hide a face (the culling sets take theirs from the
// visitor's list). False when that is not known (the faces are
// then tested one by one).
bool wholeBoxInSight(const osg::BoundingBox& bounds, osgUtil::CullVisitor& cull) {
    osg::CullingSet& set = cull.getCurrentCullingSet();
    const osg::CullingSet::Mask mask = set.getCullingMask();
    if ((mask & osg::CullingSet::SHADOW_OCCLUSION_CULLING) && !cull.getOccluderList().empty()) return false;
    if (!(mask & osg::CullingSet::VIEW_FRUSTUM_CULLING)) return true;
    osg::Polytope& frustum = set.getFrustum();
    return frustum.getCurrentMask() == 0 || (bounds.valid() && frustum.containsAllOf(bounds));
}

}  // namespace

BoxMergingGeode::BoxMergingGeode(const BoxMergingGeode& other, const osg::CopyOp& copyOp)
    : osg::Geode(other, copyOp), mBoxes(other.mBoxes) {}

bool BoxMergingGeode::addLastBox() {
    const unsigned int count = getNumDrawables();
    if (count < kFaces) return false;
    Box box;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array();
    vertices->reserve(kFaces * kCorners);
    normals->reserve(kFaces * kCorners);
    for (unsigned int k = 0; k < kFaces; ++k) {
        osg::Geometry* face = getDrawable(count - kFaces + k)->asGeometry();
        if (!plainQuad(face)) return false;
        box.faces[k] = face;
        const auto* faceVertices = static_cast<const osg::Vec3Array*>(face->getVertexArray());
        const auto* faceNormals = static_cast<const osg::Vec3Array*>(face->getNormalArray());
        vertices->insert(vertices->end(), faceVertices->begin(), faceVertices->end());
        normals->insert(normals->end(), faceNormals->begin(), faceNormals->end());
    }
    box.merged = new osg::Geometry();
    box.merged->setVertexArray(vertices);
    box.merged->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    box.merged->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices->size())));
    box.merged->setUseDisplayList(box.faces[0]->getUseDisplayList());
    box.merged->setUseVertexBufferObjects(box.faces[0]->getUseVertexBufferObjects());
    mBoxes.push_back(box);
    return true;
}

const osg::Geometry* BoxMergingGeode::mergedFacesOf(const osg::Drawable* face) const {
    for (const Box& box : mBoxes)
        if (box.faces[0].get() == face) return box.merged.get();
    return nullptr;
}

const BoxMergingGeode::Box* BoxMergingGeode::boxAt(unsigned int first, size_t& hint) const {
    const osg::Node* child = getChild(first);
    const size_t boxes = mBoxes.size();
    for (size_t n = 0; n < boxes; ++n) {
        const size_t at = (hint + n) % boxes;
        const Box& box = mBoxes[at];
        if (box.faces[0].get() != child) continue;
        if (first + kFaces > getNumChildren()) return nullptr;
        for (unsigned int k = 1; k < kFaces; ++k)
            if (box.faces[k].get() != getChild(first + k)) return nullptr;
        hint = at + 1;
        return &box;
    }
    return nullptr;
}

bool BoxMergingGeode::drawsAsOne(const Box& box, osgUtil::CullVisitor& cull) {
    // Each face must be drawn, and drawn as nothing but its quad.
    for (const osg::ref_ptr<osg::Geometry>& face : box.faces)
        if (!cull.validNodeMask(*face) || !drawsOnlyItsQuad(*face)) return false;
    // None may be left out by the frustum test the visitor would make for
    // it; a box wholly in sight needs no test of each face.
    const osg::BoundingBox& bounds = box.merged->getBoundingBox();
    if (!wholeBoxInSight(bounds, cull)) {
        for (const osg::ref_ptr<osg::Geometry>& face : box.faces)
            if (cull.isCulled(face->getBoundingBox())) return false;
    }
    // The near and far planes, when they follow the scene, come out as for
    // the faces only when no face is passed over for lying behind the eye.
    if (cull.getComputeNearFarMode() != osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR &&
        nearestDepth(bounds, *cull.getModelViewMatrix()) < 0.0)
        return false;
    return true;
}

void BoxMergingGeode::traverse(osg::NodeVisitor& visitor) {
    osgUtil::CullVisitor* cull = mBoxes.empty() ? nullptr : visitor.asCullVisitor();
    if (!cull || !drawsInTraversalOrder(*cull)) {
        osg::Geode::traverse(visitor);
        return;
    }
    const unsigned int count = getNumChildren();
    size_t hint = 0;
    for (unsigned int i = 0; i < count;) {
        const Box* box = boxAt(i, hint);
        if (box && drawsAsOne(*box, *cull)) {
            box->merged->accept(visitor);
            i += kFaces;
        } else {
            getChild(i)->accept(visitor);
            ++i;
        }
    }
}

void BoxMergingGeode::resizeGLObjectBuffers(unsigned int maxSize) {
    osg::Geode::resizeGLObjectBuffers(maxSize);
    for (Box& box : mBoxes) box.merged->resizeGLObjectBuffers(maxSize);
}

void BoxMergingGeode::releaseGLObjects(osg::State* state) const {
    osg::Geode::releaseGLObjects(state);
    for (const Box& box : mBoxes) box.merged->releaseGLObjects(state);
}
