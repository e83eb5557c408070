// Images put into the scene without a material-texture record: projections
// onto the current geode, a reflection map, cube maps, and the face image
// that the face operations texture their faces with.
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include "graphics/gs_osg/SceneFileGate.h"

#include <osg/Depth>
#include <osg/ShapeDrawable>
#include <osg/TexEnv>
#include <osg/TexGen>
#include <osg/TexMat>
#include <osg/Texture2D>
#include <osg/TextureCubeMap>

#include <array>
#include <cmath>

namespace {

using ImagePaths = std::array<const char*, 6>;

// A null path and a failed read both come back as a null image, so callers have one case to test.
osg::ref_ptr<osg::Image> readPicture(const char* path) {
    return path ? scenefiles::readImageFile(path) : nullptr;
}

// The texture of a projected picture: its own size, linear filters, clamped
// to the border.
osg::ref_ptr<osg::Texture2D> projectedTexture(osg::Image* image) {
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
    texture->setTextureSize(image->s(), image->t());
    texture->setInternalFormat(GL_RGBA);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    // Outside the picture the border colour is sampled, which osg leaves transparent black by
    // default. Together with the RGBA format above and the DECAL environment of
    // projectOntoGeode(), which mixes by texture alpha, this lets the geode's own colour show
    // around the picture.
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_BORDER);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_BORDER);
    return texture;
}

// Projects the texture onto the geode through the view and projection, on
// texture unit 1; unit 0 keeps its settings.
void projectOntoGeode(osg::Geode& geode, osg::Texture2D* texture, const osg::Matrixd& view,
                      const osg::Matrixd& projection) {
    // The projection yields -1 to 1 while texture coordinates run from 0 to 1, so each axis is
    // shifted by one and halved: -1 becomes 0, 0 becomes 0.5 and 1 stays 1.
    const osg::Matrixd planes =
        view * projection * osg::Matrixd::translate(1.0, 1.0, 1.0) * osg::Matrixd::scale(0.5, 0.5, 0.5);
    osg::ref_ptr<osg::TexGen> texGen = new osg::TexGen();
    // The planes are applied to untransformed vertices, so the picture stays fixed to the geode
    // when a transform above moves it. The view must therefore be given in the geode's own
    // coordinates, as getBound() supplies them.
    texGen->setMode(osg::TexGen::OBJECT_LINEAR);
    texGen->setPlanesFromMatrix(planes);
    osg::ref_ptr<osg::TexEnv> texEnv = new osg::TexEnv(osg::TexEnv::DECAL);
    texEnv->setColor(osg::Vec4(0.8f, 0.8f, 0.8f, 0.8f));
    osg::StateSet* state = geode.getOrCreateStateSet();
    constexpr unsigned int kUnit = 1;
    state->setTextureAttributeAndModes(kUnit, texture, osg::StateAttribute::ON);
    state->setTextureAttributeAndModes(kUnit, texGen, osg::StateAttribute::ON);
    state->setTextureAttribute(kUnit, texEnv);
    for (GLenum mode : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        state->setTextureMode(kUnit, mode, osg::StateAttribute::ON);
    state->setTextureMode(kUnit, GL_TEXTURE_2D, osg::StateAttribute::ON);
    // In the fixed pipeline an enabled 3D target takes precedence over the 2D one on the same
    // unit, so an inherited one has to be off.
    state->setTextureMode(kUnit, GL_TEXTURE_3D, osg::StateAttribute::OFF);
    state->setTextureMode(kUnit, GL_TEXTURE_1D, osg::StateAttribute::OFF);
}

void setCubeMapFilters(osg::TextureCubeMap& cubeMap) {
    cubeMap.setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    cubeMap.setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    cubeMap.setWrap(osg::Texture::WRAP_R, osg::Texture::CLAMP_TO_EDGE);
    cubeMap.setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    cubeMap.setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
}

// The cube map of six images (+x, -x, +y, -y, +z, -z); without images and
// settings when any is missing.
osg::ref_ptr<osg::TextureCubeMap> cubeMapOf(const std::array<osg::ref_ptr<osg::Image>, 6>& images) {
    osg::ref_ptr<osg::TextureCubeMap> cubeMap = new osg::TextureCubeMap();
    for (const auto& image : images) {
        // OpenGL needs six faces for a complete cube map, so a partial set is not installed;
        // callers still get a non-null texture to attach.
        if (!image) return cubeMap;
    }
    for (unsigned int face = 0; face < 6; ++face) cubeMap->setImage(face, images[face].get());
    setCubeMapFilters(*cubeMap);
    return cubeMap;
}

osg::ref_ptr<osg::TextureCubeMap> cubeMapFromFiles(const ImagePaths& paths) {
    std::array<osg::ref_ptr<osg::Image>, 6> images;
    for (size_t i = 0; i < paths.size(); ++i) {
        images[i] = readPicture(paths[i]);
        // Stops at the first failure without reading the remaining files; the bare cube map
        // matches what cubeMapOf() returns for an incomplete set.
        if (!images[i]) return new osg::TextureCubeMap();
    }
    return cubeMapOf(images);
}

// The state of a reflecting cube map drawn whatever the depth, in the depth
// range given; it replaces the geode's state set.
osg::StateSet* installCubeMapState(osg::Geode& geode, const ImagePaths& paths, double zNear, double zFar) {
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet();
    // The picture's colour is shown as it is, without being mixed with the drawable's colour.
    state->setTextureAttributeAndModes(0, new osg::TexEnv(osg::TexEnv::REPLACE), osg::StateAttribute::ON);
    osg::ref_ptr<osg::TexGen> texGen = new osg::TexGen();
    texGen->setMode(osg::TexGen::REFLECTION_MAP);
    state->setTextureAttributeAndModes(0, texGen, osg::StateAttribute::ON);
    state->setTextureAttribute(0, new osg::TexMat());
    state->setTextureAttributeAndModes(0, cubeMapFromFiles(paths), osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    osg::ref_ptr<osg::Depth> depth = new osg::Depth(osg::Depth::LESS, 0.0, 1.0, true);
    // Replaces the LESS given to the constructor. The write mask stays true, so the geode passes
    // the depth test everywhere and still writes depth, at values set by the range below.
    depth->setFunction(osg::Depth::ALWAYS);
    depth->setRange(zNear, zFar);
    state->setAttributeAndModes(depth, osg::StateAttribute::ON);
    // The geode is drawn even when its bound lies outside the view frustum.
    geode.setCullingActive(false);
    geode.setStateSet(state);
    // The raw pointer stays valid after the local reference goes, because the geode now holds the
    // state set.
    return state.get();
}

}  // namespace

// ---- Projections and reflections ----

int RkVistacoreGeometry::projectTextureOrtho(const char* imagePath) {
    // Looks straight down the z axis with y upwards; the null volume makes the picture span the
    // geode's bounding sphere.
    return projectOntoCurrentGeode(imagePath, osg::Vec3d(0, 0, 1), osg::Vec3d(0, 1, 0), nullptr);
}

int RkVistacoreGeometry::projectTextureRect(const char* imagePath, const RkGePoint& up, const RkGePoint& direction,
                                            double width, double height, double depth) {
    const double volume[3] = {width, height, depth};
    return projectOntoCurrentGeode(imagePath, osg::Vec3d(direction.x, direction.y, direction.z),
                                   osg::Vec3d(up.x, up.y, up.z), volume);
}

// Direction points from the geode's centre towards the eye, against the line of sight, and must
// not be parallel to up, or lookAt() has no sideways axis. It is not normalised, so its length
// scales the eye distance.
int RkVistacoreGeometry::projectOntoCurrentGeode(const char* imagePath, const osg::Vec3d& direction,
                                                 const osg::Vec3d& up, const double* volume) {
    if (!mCurrentGeode) return 0;
    osg::ref_ptr<osg::Image> image = readPicture(imagePath);
    if (!image) return 0;
    // The eye stands a bounding diameter away from the geode's centre.
    const osg::BoundingSphere bound = mCurrentGeode->getBound();
    const double r = bound.radius();
    const double d = 2.0 * r;
    const osg::Vec3d centre = bound.center();
    const osg::Matrixd view = osg::Matrixd::lookAt(centre + direction * d, centre, up);
    // With radius 5 the eye distance is 10 and the depth range 5 to 10. The range affects just the
    // third texture coordinate, which a 2D texture does not read, so nothing is cut off by depth.
    osg::Matrixd projection = osg::Matrixd::ortho(-r, r, -r, r, d - r, d);
    if (volume) {
        // Width and height are in the geode's units and centred on it: a width of 4 runs from -2
        // to 2. They must not be zero, since ortho() divides by the extents.
        const float halfWidth = static_cast<float>(volume[0] / 2.0);
        const float halfHeight = static_cast<float>(volume[1] / 2.0);
        projection = osg::Matrixd::ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, d - r, volume[2] + d);
    }
    projectOntoGeode(*mCurrentGeode, projectedTexture(image.get()), view, projection);
    return 1;
}

int RkVistacoreGeometry::planarTexture(const char* imagePath) {
    if (!mCurrentGeode) return 0;
    osg::ref_ptr<osg::Image> image = readPicture(imagePath);
    if (!image) return 0;
    // A fresh state set replaces the geode's, so earlier settings such as a projected picture are
    // dropped. It is installed last, after the image has been read, so a failure leaves the geode
    // unchanged.
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet();
    constexpr unsigned int kUnit = 1;
    state->setTextureAttributeAndModes(kUnit, new osg::Texture2D(image.get()), osg::StateAttribute::ON);
    osg::ref_ptr<osg::TexGen> texGen = new osg::TexGen();
    texGen->setMode(osg::TexGen::REFLECTION_MAP);
    state->setTextureAttributeAndModes(kUnit, texGen, osg::StateAttribute::ON);
    osg::ref_ptr<osg::TexEnv> texEnv = new osg::TexEnv(osg::TexEnv::REPLACE);
    texEnv->setColor(osg::Vec4(0.6f, 0.6f, 0.6f, 0.0f));
    state->setTextureAttribute(kUnit, texEnv);
    mCurrentGeode->setStateSet(state);
    return 1;
}

// ---- Cube maps ----

int RkVistacoreGeometry::addCubeMapBox(const std::array<osg::ref_ptr<osg::Image>, 6>& images) {
    if (!mCurrentGeode) return 0;
    osg::StateSet* state = mCurrentGeode->getOrCreateStateSet();
    // OVERRIDE makes these unit 0 settings win over those of the drawables below, such as a face
    // image on a quad in the same geode, unless they are PROTECTED.
    const auto onOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
    state->setTextureAttributeAndModes(0, cubeMapOf(images), onOverride);
    osg::ref_ptr<osg::TexGen> texGen = new osg::TexGen();
    // Texture coordinates follow the vertex position in eye space, not the reflected normal used
    // by installCubeMapState().
    texGen->setMode(osg::TexGen::EYE_LINEAR);
    state->setTextureAttributeAndModes(0, texGen, onOverride);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    // The box reaches from -35 to 35 on each axis around the local origin. It is added even when
    // an image was missing and the cube map is empty.
    mCurrentGeode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0.0f, 0.0f, 0.0f), 70.0f)));
    mCurrentGeode->setCullingActive(true);
    return 1;
}

int RkVistacoreGeometry::skyBox(const char* image1, const char* image2, const char* image3, const char* image4,
                                const char* image5, const char* image6) {
    std::array<osg::ref_ptr<osg::Image>, 6> images;
    const ImagePaths paths = {image1, image2, image3, image4, image5, image6};
    for (size_t i = 0; i < paths.size(); ++i) images[i] = readPicture(paths[i]);
    return addCubeMapBox(images);
}

int RkVistacoreGeometry::boxTexture(const char* image1, const char* image2, const char* image3, const char* image4,
                                    const char* image5, const char* image6) {
    // The result is 0 with or without a current geode, so it says nothing about success. OpenGL
    // clamps the depth range to 0 to 1, so the full range is used.
    if (mCurrentGeode) installCubeMapState(*mCurrentGeode, {image1, image2, image3, image4, image5, image6}, 0.0, 10000.0);
    return 0;
}

int RkVistacoreGeometry::setSkyCubeMap(const std::array<const char*, 6>& paths) {
    if (!mCurrentGeode) return 0;
    // Near and far both at 1.0 put each fragment at the farthest depth, so geometry drawn
    // afterwards with a smaller depth covers it.
    osg::StateSet* state = installCubeMapState(*mCurrentGeode, paths, 1.0, 1.0);
    // Negative bins are drawn before the default bin 0, which puts this geode behind the ordinary
    // scene.
    state->setRenderBinDetails(-1, "RenderBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    return 0;
}

int RkVistacoreGeometry::boxTextureInBin(const char* image1, const char* image2, const char* image3,
                                         const char* image4, const char* image5, int) {
    // The drawing interface hands five faces over; the last one also serves
    // as the sixth (-z) face.
    return setSkyCubeMap({image1, image2, image3, image4, image5, image5});
}

// ---- The face image ----

osg::ref_ptr<osg::Image> RkVistacoreGeometry::tileImage(const osg::Image* source, double xFactor, double yFactor) {
    // The negated comparisons also refuse NaN factors, and the size checks keep the modulo
    // operations below from dividing by zero.
    if (!source || !(xFactor > 0.0) || !(yFactor > 0.0) || source->s() < 1 || source->t() < 1) return nullptr;
    // Factors count tiles and do not stretch the picture: a 64 by 32 source with factors 2.5 and
    // 1.0 gives 160 by 32, two whole tiles and half of a third.
    const double width = std::floor(source->s() * xFactor);
    const double height = std::floor(source->t() * yFactor);
    // The limit is checked on doubles, before the casts to int, where an oversized value would be
    // undefined.
    if (width < 1.0 || height < 1.0 || width > kMaxFaceImageSide || height > kMaxFaceImageSide) return nullptr;
    osg::ref_ptr<osg::Image> target = new osg::Image();
    // Four floats a pixel with packing 1 leave no padding between rows, which is what lets the
    // loop below advance one pointer through the whole image.
    target->allocateImage(static_cast<int>(width), static_cast<int>(height), 1, GL_RGBA, GL_FLOAT, 1);
    if (!target->data()) return nullptr;
    target->setInternalTextureFormat(GL_RGBA);
    // The whole tiles of the picture, then the part of one more tile that
    // the factors leave, along both sides: pixel (x, y) is the source's
    // pixel (x mod s, y mod t).
    float* pixel = reinterpret_cast<float*>(target->data());
    for (int y = 0; y < target->t(); ++y) {
        const auto row = static_cast<unsigned int>(y % source->t());
        for (int x = 0; x < target->s(); ++x) {
            // getColor() returns RGBA for the source's own pixel format, so the copy needs no case
            // per format. With a source 64 wide, target column 130 reads source column 2.
            const osg::Vec4 colour = source->getColor(static_cast<unsigned int>(x % source->s()), row);
            for (int c = 0; c < 4; ++c) *pixel++ = colour[c];
        }
    }
    return target;
}

int RkVistacoreGeometry::faceImage(const char* imagePath) {
    osg::ref_ptr<osg::Image> image = readPicture(imagePath);
    if (!image) return 0;
    // Assigned after a successful read, so a failure keeps the previous face image. Faces already
    // built keep theirs through their textures' own references.
    mFaceImage = image;
    return 1;
}

int RkVistacoreGeometry::faceImageSized(const char* imagePath, int width, int height) {
    osg::ref_ptr<osg::Image> source = readPicture(imagePath);
    if (!source || source->s() < 1 || source->t() < 1) return 0;
    // The wanted size is turned into tile counts: a width of 160 over a source of 64 gives 2.5. A
    // zero or negative size becomes a factor that tileImage() refuses, and 0 is returned.
    return replaceFaceImage(source.get(), static_cast<double>(width) / source->s(),
                            static_cast<double>(height) / source->t());
}

int RkVistacoreGeometry::faceImageScaled(const char* imagePath, double xFactor, double yFactor) {
    // tileImage() makes the same test; doing it here saves reading a file that could not be used.
    if (!(xFactor > 0.0) || !(yFactor > 0.0)) return 0;
    osg::ref_ptr<osg::Image> source = readPicture(imagePath);
    return source ? replaceFaceImage(source.get(), xFactor, yFactor) : 0;
}

int RkVistacoreGeometry::replaceFaceImage(const osg::Image* source, double xFactor, double yFactor) {
    osg::ref_ptr<osg::Image> tiled = tileImage(source, xFactor, yFactor);
    if (!tiled) return 0;
    mFaceImage = tiled;
    return 1;
}
