#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/ClearNode>
#include <osg/NodeCallback>
#include <osg/TexMat>
#include <osg/TextureCubeMap>
#include <osg/Transform>

#include <string>

// The sky around the model: a cube map of six pictures on a large sphere
// that is drawn first, at the far plane, centred on the eye so that the
// viewer never reaches it, and turned with the view.
namespace SkyBox {

// Keeps the sky's texture matrix turned with the view (the inverse of the
// view's rotation, then the fixed turn of the pictures) at each cull
// traversal; the texture matrix belongs to the sky's state set.
class VISTACORE_API TexMatCallback : public osg::NodeCallback {
public:
    explicit TexMatCallback(osg::TexMat& texMat) : mTexMat(texMat) {}

    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

private:
    osg::TexMat& mTexMat;
};

// Moves its children with the eye during culling; other traversals see no
// transform.
class VISTACORE_API MoveEarthySkyWithEyePointTransform : public osg::Transform {
public:
    bool computeLocalToWorldMatrix(osg::Matrix& matrix, osg::NodeVisitor* nv) const override;
    bool computeWorldToLocalMatrix(osg::Matrix& matrix, osg::NodeVisitor* nv) const override;
};

}  // namespace SkyBox

// The cube-face pictures of a sky-box folder, each file named by appending
// its face file name to `folder` (a UTF-8 path that ends with a separator):
// "front.jpg" +x, "back.jpg" -x, "down.jpg" +y, "up.jpg" -y, "left.jpg" +z,
// "right.jpg" -z. Only when all six are read are they set on the faces (with
// clamped edges, mipmapped minification and linear magnification); the
// texture is returned either way.
VISTACORE_API osg::ref_ptr<osg::TextureCubeMap> readSkyCubeMap(const std::string& folder);

// The sky box of the folder's pictures (see readSkyCubeMap); always a node,
// with an empty cube map when a picture is missing.
VISTACORE_API osg::ref_ptr<osg::ClearNode> createSkyBoxNode(const std::string& folder);
