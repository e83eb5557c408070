#include "graphics/gs_osg/BoxFacesCull.h"

#include <osg/Geode>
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
        face->getNormalBinding() != osg::Array::BIND_PER_VERTEX || face->getNumPrimitiveSets() != 1)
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
// measures depth for its near and far planes.
double nearestDepth(const osg::BoundingBox& box, const osg::Matrix& modelView) {
    double nearest = 0.0;
    for (unsigned int corner = 0; corner < 8; ++corner) {
        const osg::Vec3 point = box.corner(corner);
        const double depth = -(static_cast<double>(point.x()) * modelView(0, 2) +
                               static_cast<double>(point.y()) * modelView(1, 2) +
                               static_cast<double>(point.z()) * modelView(2, 2) + modelView(3, 2));
        nearest = corner == 0 ? depth : std::min(nearest, depth);
    }
    return nearest;
}

}  // namespace

BoxFacesCull::BoxFacesCull(const BoxFacesCull& other, const osg::CopyOp& copyOp)
    : osg::Object(other, copyOp), osg::Callback(other, copyOp), osg::NodeCallback(other, copyOp),
      mBoxes(other.mBoxes) {}

bool BoxFacesCull::addLastBox(osg::Geode& geode) {
    const unsigned int count = geode.getNumDrawables();
    if (count < kFaces) return false;
    osg::Callback* existing = geode.getCullCallback();
    auto* cull = dynamic_cast<BoxFacesCull*>(existing);
    if (existing && !cull) return false;

    Box box;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array();
    vertices->reserve(kFaces * kCorners);
    normals->reserve(kFaces * kCorners);
    for (unsigned int k = 0; k < kFaces; ++k) {
        osg::Geometry* face = geode.getDrawable(count - kFaces + k)->asGeometry();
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

    if (!cull) {
        cull = new BoxFacesCull();
        geode.setCullCallback(cull);
    }
    cull->mBoxes.push_back(box);
    return true;
}

const osg::Geometry* BoxFacesCull::mergedFacesOf(const osg::Drawable* face) const {
    for (const Box& box : mBoxes)
        if (box.faces[0].get() == face) return box.merged.get();
    return nullptr;
}

const BoxFacesCull::Box* BoxFacesCull::boxAt(const osg::Geode& geode, unsigned int first) const {
    const osg::Node* child = geode.getChild(first);
    for (const Box& box : mBoxes) {
        if (box.faces[0].get() != child) continue;
        if (first + kFaces > geode.getNumChildren()) return nullptr;
        for (unsigned int k = 1; k < kFaces; ++k)
            if (box.faces[k].get() != geode.getChild(first + k)) return nullptr;
        return &box;
    }
    return nullptr;
}

bool BoxFacesCull::drawsAsOne(const Box& box, osgUtil::CullVisitor& cull) {
    // Each face must be drawn, and drawn as nothing but its quad; the frustum
    // test is the one the visitor would make for the face.
    for (const osg::ref_ptr<osg::Geometry>& face : box.faces) {
        if (!cull.validNodeMask(*face) || !drawsOnlyItsQuad(*face) || cull.isCulled(face->getBoundingBox()))
            return false;
    }
    // The near and far planes, when they follow the scene, come out as for
    // the faces only when no face is passed over for lying behind the eye.
    if (cull.getComputeNearFarMode() != osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR &&
        nearestDepth(box.merged->getBoundingBox(), *cull.getModelViewMatrix()) < 0.0)
        return false;
    return true;
}

void BoxFacesCull::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
    osgUtil::CullVisitor* cull = visitor ? visitor->asCullVisitor() : nullptr;
    osg::Geode* geode = node ? node->asGeode() : nullptr;
    if (!cull || !geode || !drawsInTraversalOrder(*cull)) {
        traverse(node, visitor);
        return;
    }
    const unsigned int count = geode->getNumChildren();
    for (unsigned int i = 0; i < count;) {
        const Box* box = boxAt(*geode, i);
        if (box && drawsAsOne(*box, *cull)) {
            box->merged->accept(*visitor);
            i += kFaces;
        } else {
            geode->getChild(i)->accept(*visitor);
            ++i;
        }
    }
}

void BoxFacesCull::resizeGLObjectBuffers(unsigned int maxSize) {
    for (Box& box : mBoxes) box.merged->resizeGLObjectBuffers(maxSize);
}

void BoxFacesCull::releaseGLObjects(osg::State* state) const {
    for (const Box& box : mBoxes) box.merged->releaseGLObjects(state);
}
