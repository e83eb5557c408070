#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Geode>
#include <osg/Geometry>

#include <vector>

namespace osgUtil {
class CullVisitor;
}

// The geode an entity draws into. Its boxes are six face drawables each (four
// vertices, one GL_QUADS, smoothed) and stay its children, so every visitor
// that walks the scene (export, outlines, picks, textures, box selection)
// sees them as they are; only the cull visitor is handed, in place of a box's
// six faces, one geometry of the same 24 vertices and normals in face order,
// drawn in one call. The geode owns that geometry; it is never a child. It
// reads and writes as a plain osg::Geode, so scene files hold the faces only.
//
// It does so only while the picture is the same as with the faces drawn one
// by one: the faces are still the geode's children in their order, none has
// a state set, callback, colour or texture coordinates of its own or is
// masked off, none would be left out by the view frustum, the box lies in
// front of the eye when the near and far planes follow the scene, and the
// render bin does not sort its drawables by depth (a see-through bin draws
// the faces back to front one by one). Otherwise it is traversed as usual.
class VISTACORE_API BoxMergingGeode : public osg::Geode {
public:
    BoxMergingGeode() = default;
    BoxMergingGeode(const BoxMergingGeode& other, const osg::CopyOp& copyOp = osg::CopyOp::SHALLOW_COPY);
    // The class a scene file names: a plain geode.
    META_Node(osg, Geode)

    // Gives the box whose six faces are the last six drawables one geometry
    // to be culled in their place. False, changing nothing, when those
    // drawables are not six plain quads (a material's texture went on one,
    // say).
    bool addLastBox();
    // The geometry culled in place of the box whose first face is `face`, or
    // null.
    const osg::Geometry* mergedFacesOf(const osg::Drawable* face) const;

    void traverse(osg::NodeVisitor& visitor) override;

    void resizeGLObjectBuffers(unsigned int maxSize) override;
    void releaseGLObjects(osg::State* state = nullptr) const override;

protected:
    ~BoxMergingGeode() override = default;

private:
    static constexpr unsigned int kFaces = 6;
    struct Box {
        osg::ref_ptr<osg::Geometry> faces[kFaces];
        osg::ref_ptr<osg::Geometry> merged;
    };
    // The box whose faces are the children from `first` on, or null.
    // Boxes are recorded in the order their faces were added, so the search
    // starts at `hint` (the box after the last one found) and wraps round:
    // a geode holding many boxes is culled in linear time.
    const Box* boxAt(unsigned int first, size_t& hint) const;
    static bool drawsAsOne(const Box& box, osgUtil::CullVisitor& cull);
    std::vector<Box> mBoxes;
};
