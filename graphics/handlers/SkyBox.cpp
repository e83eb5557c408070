/*
 * Builds a sky that surrounds the viewer wherever the camera goes. createSkyBoxNode nests a clear
 * node, a transform and a sphere, whose state set carries the cube map from readSkyCubeMap. At
 * each cull the callback on the clear node first refreshes the texture matrix from the view's
 * rotation; the traversal then goes down to the transform, which shifts the sphere to the eye. The
 * callback and the state set use the same texture matrix object.
 */
#include "graphics/handlers/SkyBox.h"

#include "graphics/gs_osg/SceneFileGate.h"
#include "platform/os/IniFile.h"

#include <osg/Depth>
#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osg/TexEnv>
#include <osg/TexGen>
#include <osgUtil/CullVisitor>

#include <filesystem>

namespace {

// Degrees to radians as the sky's turn is computed, in single precision.
float skyRadians(float degrees) { return degrees * 3.1415927f / 180.0f; }

// The picture of a sky face, or null when it cannot be read or decoded.
osg::ref_ptr<osg::Image> readSkyFace(const std::string& folder, const char* name) {
    const std::string path = folder + name;
    std::string bytes;
    if (!platform::readFileBytes(std::filesystem::path(path), bytes, scenefiles::kMaxFileBytes) || bytes.empty()) {
        return nullptr;
    }
    return scenefiles::decodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path);
}

}  // namespace

namespace SkyBox {

void TexMatCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    if (osgUtil::CullVisitor* cv = dynamic_cast<osgUtil::CullVisitor*>(nv)) {
        const osg::Matrix& modelView = *cv->getModelViewMatrix();
        // Matrices act on row vectors, so the turn about z comes first, then the one about x.
        // World up (0, 0, 1) is unchanged by the first and becomes (0, -1, 0) by the second, which
        // is the face that holds up.jpg.
        const osg::Matrix turn = osg::Matrix::rotate(skyRadians(112.0f), 0.0f, 0.0f, 1.0f) *
                                 osg::Matrix::rotate(skyRadians(90.0f), 1.0f, 0.0f, 0.0f);
        // The generated coordinates are normals in eye space; undoing the view's rotation brings
        // them back to world directions, so the pictures stay fixed to the world while the camera
        // turns.
        const osg::Matrix viewRotation = osg::Matrix::rotate(modelView.getRotate().inverse());
        mTexMat.setMatrix(viewRotation * turn);
    }
    // The callback takes the place of the node's own traversal: without this call the sphere would
    // not be culled or drawn.
    traverse(node, nv);
}

bool MoveEarthySkyWithEyePointTransform::computeLocalToWorldMatrix(osg::Matrix& matrix, osg::NodeVisitor* nv) const {
    // The cast also fails for a null visitor, as when bounds are computed, and the matrix then
    // stays as it came.
    if (osgUtil::CullVisitor* cv = dynamic_cast<osgUtil::CullVisitor*>(nv)) {
        matrix.preMultTranslate(cv->getEyeLocal());
    }
    return true;
}

bool MoveEarthySkyWithEyePointTransform::computeWorldToLocalMatrix(osg::Matrix& matrix, osg::NodeVisitor* nv) const {
    if (osgUtil::CullVisitor* cv = dynamic_cast<osgUtil::CullVisitor*>(nv)) {
        // The inverse of the shift above: opposite sign, applied on the other side of the matrix.
        matrix.postMultTranslate(-cv->getEyeLocal());
    }
    return true;
}

}  // namespace SkyBox

osg::ref_ptr<osg::TextureCubeMap> readSkyCubeMap(const std::string& folder) {
    osg::ref_ptr<osg::TextureCubeMap> cubeMap = new osg::TextureCubeMap();
    const struct {
        const char* file;
        osg::TextureCubeMap::Face face;
    } faces[6] = {
        {"front.jpg", osg::TextureCubeMap::POSITIVE_X}, {"back.jpg", osg::TextureCubeMap::NEGATIVE_X},
        {"down.jpg", osg::TextureCubeMap::POSITIVE_Y},  {"up.jpg", osg::TextureCubeMap::NEGATIVE_Y},
        {"left.jpg", osg::TextureCubeMap::POSITIVE_Z},  {"right.jpg", osg::TextureCubeMap::NEGATIVE_Z},
    };
    // Held here until all six are read, so that a failure midway leaves no face set.
    osg::ref_ptr<osg::Image> images[6];
    for (int i = 0; i < 6; ++i) {
        images[i] = readSkyFace(folder, faces[i].file);
        if (!images[i]) return cubeMap;
    }
    for (int i = 0; i < 6; ++i) cubeMap->setImage(faces[i].face, images[i].get());
    cubeMap->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    cubeMap->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    cubeMap->setWrap(osg::Texture::WRAP_R, osg::Texture::CLAMP_TO_EDGE);
    cubeMap->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    cubeMap->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    return cubeMap;
}

osg::ref_ptr<osg::ClearNode> createSkyBoxNode(const std::string& folder) {
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet();

    osg::ref_ptr<osg::TexEnv> texEnv = new osg::TexEnv();
    texEnv->setMode(osg::TexEnv::REPLACE);
    state->setTextureAttributeAndModes(0, texEnv.get(), osg::StateAttribute::ON);

    osg::ref_ptr<osg::TexGen> texGen = new osg::TexGen();
    texGen->setMode(osg::TexGen::NORMAL_MAP);
    state->setTextureAttributeAndModes(0, texGen.get(), osg::StateAttribute::ON);

    osg::ref_ptr<osg::TexMat> texMat = new osg::TexMat();
    state->setTextureAttribute(0, texMat.get());

    state->setTextureAttributeAndModes(0, readSkyCubeMap(folder).get(), osg::StateAttribute::ON);

    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // The eye is inside the sphere and sees the back of its faces.
    state->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);

    // The sky lies at the far plane and is drawn before everything else.
    osg::ref_ptr<osg::Depth> depth = new osg::Depth();
    // With a depth of 1 everywhere, a LESS test would fail against a buffer cleared to 1.
    depth->setFunction(osg::Depth::ALWAYS);
    depth->setRange(1.0, 1.0);
    depth->setWriteMask(true);
    state->setAttributeAndModes(depth.get(), osg::StateAttribute::ON);
    state->setRenderBinDetails(-1, "RenderBin");

    osg::ref_ptr<osg::ShapeDrawable> sphere = new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), 10000.0f));

    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->setName("skyGeo");
    geode->setCullingActive(false);
    geode->setStateSet(state.get());
    geode->addDrawable(sphere.get());

    osg::ref_ptr<SkyBox::MoveEarthySkyWithEyePointTransform> transform =
        new SkyBox::MoveEarthySkyWithEyePointTransform();
    // The bound is computed without the eye's shift and stays around the origin, so testing it
    // against the view could drop the sky once the eye is far away.
    transform->setCullingActive(false);
    transform->addChild(geode.get());

    osg::ref_ptr<osg::ClearNode> clearNode = new osg::ClearNode();
    // The callback keeps a plain reference: the state set must go on holding this texture matrix
    // for as long as the callback can run.
    clearNode->setCullCallback(new SkyBox::TexMatCallback(*texMat));
    clearNode->addChild(transform.get());
    return clearNode;
}
