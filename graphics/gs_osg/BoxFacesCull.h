#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Geometry>
#include <osg/NodeCallback>

#include <vector>

namespace osg {
class Geode;
}
namespace osgUtil {
class CullVisitor;
}

// The cull callback of a geode that holds boxes, each drawn as six face
// drawables (four vertices, one GL_QUADS each, smoothed). The faces stay the
// geode's children, so every visitor that walks the scene (export, outlines,
// picks, textures, box selection) sees them as they are; only the cull
// visitor is handed, in place of a box's six faces, one geometry of the same
// 24 vertices and normals in face order, drawn in one call. The callback owns
// that geometry; it is never a child.
//
// It does so only while the result is the same as drawing the faces one by
// one: the faces are still the geode's children in their order, none has a
// state set, callback, colour or texture coordinates of its own or is masked
// off, none would be left out by the view frustum, the box lies in front of
// the eye when the near and far planes follow the scene, and the render bin
// does not sort its drawables by depth (a see-through bin draws the faces
// back to front one by one). Otherwise the geode is traversed as usual.
class VISTACORE_API BoxFacesCull : public osg::NodeCallback {
public:
    BoxFacesCull() = default;
    BoxFacesCull(const BoxFacesCull& other, const osg::CopyOp& copyOp = osg::CopyOp::SHALLOW_COPY);
    META_Object(scenegraph, BoxFacesCull)

    // Gives the box whose six faces are the geode's last six drawables one
    // geometry to be drawn in their place, putting this callback on the geode
    // when it has none. False, changing nothing, when those drawables are not
    // six plain quads (a material's texture went on one, say) or the geode
    // has another cull callback.
    static bool addLastBox(osg::Geode& geode);
    // The geometry drawn in place of the box whose first face is `face`, or
    // null.
    const osg::Geometry* mergedFacesOf(const osg::Drawable* face) const;

    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

    void resizeGLObjectBuffers(unsigned int maxSize) override;
    void releaseGLObjects(osg::State* state = nullptr) const override;

protected:
    ~BoxFacesCull() override = default;

private:
    static constexpr unsigned int kFaces = 6;
    struct Box {
        osg::ref_ptr<osg::Geometry> faces[kFaces];
        osg::ref_ptr<osg::Geometry> merged;
    };
    // The box whose faces are the geode's children from `first` on, or null.
    const Box* boxAt(const osg::Geode& geode, unsigned int first) const;
    static bool drawsAsOne(const Box& box, osgUtil::CullVisitor& cull);
    std::vector<Box> mBoxes;
};
