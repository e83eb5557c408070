// Flat faces of the world geometry: quads, the upright arc face, single
// triangles, and the pastes of pictures into the face image.
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"
#include "graphics/gs_osg/SceneFileGate.h"

#include <osg/Texture2D>
#include <osgUtil/SmoothingVisitor>

#include <algorithm>
#include <cmath>

namespace {

// Unlit, a picture is modulated by its drawable's colour: a face showing
// the face image is therefore white.
void setWhiteColour(osg::Geometry& geometry) {
    osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array();
    white->push_back(osg::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    geometry.setColorArray(white, osg::Array::BIND_OVERALL);
}

// Shows the face image on a drawable or geode: unlit (and protected against
// inherited lighting), in the transparent bin, as texture unit 0.
void applyFaceImageState(osg::StateSet& state, osg::Image* image) {
    // PROTECTED without ON means off, and a lighting mode set with OVERRIDE further up the scene
    // graph cannot switch it back on.
    state.setMode(GL_LIGHTING, osg::StateAttribute::PROTECTED);
    state.setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
    state.setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
}

// The order must match the vertex order of a quad: the first corner gets the picture's (0, 0) and
// the third, diagonally opposite, gets (1, 1).
osg::ref_ptr<osg::Vec2Array> wholePictureCoords() {
    osg::ref_ptr<osg::Vec2Array> coords = new osg::Vec2Array();
    coords->push_back(osg::Vec2(0.0f, 0.0f));
    coords->push_back(osg::Vec2(1.0f, 0.0f));
    coords->push_back(osg::Vec2(1.0f, 1.0f));
    coords->push_back(osg::Vec2(0.0f, 1.0f));
    return coords;
}

osg::Vec3 toVertex(const RkGePoint& point) { return osg::Vec3(point.x, point.y, point.z); }

}  // namespace

// ---- Faces ----

int RkVistacoreGeometry::quad(const RkGiQuadCorners& corners, bool textured) {
    if (!mCurrentGeode) return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    for (const RkGePoint& corner : corners.corners) vertices->push_back(toVertex(corner));
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    // Normals are computed from the vertex array and the primitive set, so both have to be in
    // place before this call.
    osgUtil::SmoothingVisitor::smooth(*geometry, osg::PI);
    mCurrentGeode->addDrawable(geometry);
    // The face image is applied after this call, so its coordinates, colour and unit 0 texture
    // replace any of the same kind that the call put on this geometry.
    mMaterialTextureDraw->applyFaceNodeTexture(geometry, 0);
    // The face image (built and pasted into before the quad is drawn) spans
    // the quad once, as on the arc face.
    if (textured && mFaceImage) {
        geometry->setTexCoordArray(0, wholePictureCoords());
        setWhiteColour(*geometry);
        applyFaceImageState(*geometry->getOrCreateStateSet(), mFaceImage.get());
    }
    return 1;
}

// Walks the arc in steps of angleStep (radians) to get the bottom points, then raises one upright
// panel between each two neighbours. From 0 to 1.5 in steps of 0.5 gives four points and three
// panels. The current geode is only a precondition here: the strip gets a geode of its own, which
// becomes mModelNode and joins the entity group.
int RkVistacoreGeometry::arcFace(const RkGePoint& centre, double startAngle, double endAngle, double radius,
                                 double height, double angleStep, bool textured) {
    if (!mCurrentGeode) return 0;
    // A NaN angle would make hasRange false, pass by the step check and end up as an empty face
    // reported as success.
    if (!std::isfinite(startAngle) || !std::isfinite(endAngle)) return 0;
    const bool hasRange = endAngle >= startAngle;
    // The negated comparison also refuses a NaN step, and a step of zero would keep the loop below
    // from ending. The quotient bounds the point count: a range of 6.0 at step 0.5 gives 12, hence
    // 13 points.
    if (hasRange && (!(angleStep > 0.0) || (endAngle - startAngle) / angleStep >= kMaxCurveVertices)) return 0;
    std::vector<osg::Vec3> bottom;
    if (hasRange) {
        for (double angle = startAngle; angle <= endAngle; angle += angleStep)
            bottom.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z);
    }
    const osg::Vec3 rise(0.0f, 0.0f, static_cast<float>(height));
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    osg::ref_ptr<osg::Vec2Array> coords = new osg::Vec2Array();
    // The empty test keeps size() - 1 from wrapping round. An end before the start, or equal to
    // it, gives no panels; an empty strip is still installed and 1 returned.
    const size_t panels = bottom.empty() ? 0 : bottom.size() - 1;
    for (size_t i = 0; i < panels; ++i) {
        vertices->push_back(bottom[i]);
        vertices->push_back(bottom[i + 1]);
        vertices->push_back(bottom[i + 1] + rise);
        vertices->push_back(bottom[i] + rise);
        if (!textured) continue;
        // The picture is spread once over the whole arc: with four panels, the second runs from
        // 0.25 to 0.5. Neighbours compute their shared edge from the same index, so the
        // coordinates meet exactly.
        const float u0 = static_cast<float>(i) / static_cast<float>(panels);
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(panels);
        coords->push_back(osg::Vec2(u0, 0.0f));
        coords->push_back(osg::Vec2(u1, 0.0f));
        coords->push_back(osg::Vec2(u1, 1.0f));
        coords->push_back(osg::Vec2(u0, 1.0f));
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices->size())));
    osgUtil::SmoothingVisitor::smooth(*geometry, osg::PI);
    geometry->setTexCoordArray(0, coords);
    osg::ref_ptr<osg::Geode> strip = new osg::Geode();
    strip->addDrawable(geometry);
    // The state goes on the geode because the strip is its sole drawable. In quad() it goes on the
    // geometry, since the current geode may hold other drawables that must not take the picture.
    if (textured && mFaceImage) {
        setWhiteColour(*geometry);
        applyFaceImageState(*strip->getOrCreateStateSet(), mFaceImage.get());
    }
    mModelNode = strip;
    addToEntityGroup(strip);
    return 1;
}

int RkVistacoreGeometry::drawTriangleFace(const osg::Vec3& first, const osg::Vec3& second, const osg::Vec3& third,
                                          int lineMode) {
    if (!mCurrentGeode) return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    vertices->push_back(first);
    vertices->push_back(second);
    vertices->push_back(third);
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    mCurrentGeode->addDrawable(geometry);
    osgUtil::SmoothingVisitor::smooth(*geometry, osg::PI);
    // A flat triangle has the same normal at its three vertices, so one is enough for the face.
    // This has to follow smooth(), which creates the normals and binds them per vertex.
    geometry->setNormalBinding(osg::Geometry::BIND_OVERALL);
    if (lineMode) applyLineMode(*geometry);
    mMaterialTextureDraw->applyTriangleTexture(geometry, 0);
    return 1;
}

int RkVistacoreGeometry::triangle(const RkGePoint& first, const RkGePoint& second, const RkGePoint& third,
                                  int lineMode) {
    return drawTriangleFace(toVertex(first), toVertex(second), toVertex(third), lineMode);
}

int RkVistacoreGeometry::triangleSmoothed(const RkGePoint& first, const RkGePoint& second, const RkGePoint& third,
                                          int lineMode) {
    return drawTriangleFace(toVertex(first), toVertex(second), toVertex(third), lineMode);
}

int RkVistacoreGeometry::triangleFromRecord(const RkGiTriangleCorners& corners, int lineMode) {
    return drawTriangleFace(toVertex(corners.corners[0]), toVertex(corners.corners[1]), toVertex(corners.corners[2]),
                            lineMode);
}

// ---- Pastes into the face image ----

bool RkVistacoreGeometry::pastePicture(osg::Image* canvas, const osg::Image* stamp, int row, int column,
                                       bool allowPartial) {
    if (!canvas || !stamp) return false;
    const int canvasWidth = canvas->s();
    const int canvasHeight = canvas->t();
    if (column > canvasWidth || row > canvasHeight) return false;
    // The subtraction is done in 64 bits so that a large negative offset cannot overflow. With a
    // canvas 100 wide, column 80 and a stamp 30 wide, 20 is less than 30: the paste is refused, or
    // cut to columns 80 to 99 when allowPartial is set.
    const bool fits = static_cast<int64_t>(canvasWidth) - column >= stamp->s() &&
                      static_cast<int64_t>(canvasHeight) - row >= stamp->t();
    if (!fits && !allowPartial) return false;
    // Clips the stamp to the canvas. At column -10 a stamp 30 wide fills canvas columns 0 to 19
    // from its own columns 10 to 29; a stamp wholly outside leaves the loops empty.
    const int firstX = std::max(column, 0);
    const int lastX = static_cast<int>(std::min<int64_t>(canvasWidth, static_cast<int64_t>(column) + stamp->s()));
    const int firstY = std::max(row, 0);
    const int lastY = static_cast<int>(std::min<int64_t>(canvasHeight, static_cast<int64_t>(row) + stamp->t()));
    // Going through getColor() and setColor() lets the two images differ in pixel format. The
    // stamp's pixels, alpha included, replace the canvas's without blending.
    for (int y = firstY; y < lastY; ++y) {
        for (int x = firstX; x < lastX; ++x)
            canvas->setColor(stamp->getColor(static_cast<unsigned int>(x - column), static_cast<unsigned int>(y - row)),
                             static_cast<unsigned int>(x), static_cast<unsigned int>(y));
    }
    return true;
}

int RkVistacoreGeometry::faceImagePaste(const char* imagePath, int row, int column, bool allowPartial) {
    if (!mFaceImage || !imagePath) return 0;
    osg::ref_ptr<osg::Image> stamp = scenefiles::readImageFile(imagePath);
    return pastePicture(mFaceImage.get(), stamp.get(), row, column, allowPartial) ? 1 : 0;
}

int RkVistacoreGeometry::faceImageAppendRow(const char* imagePath, int row, int firstColumn, int gap,
                                            int allowPartial) {
    if (!mFaceImage || !imagePath) return 0;
    osg::ref_ptr<osg::Image> stamp = scenefiles::readImageFile(imagePath);
    if (!stamp) return 0;
    // The gap is added to the stamp's width. A stamp 64 wide with gap 8 on a face image 200 wide
    // lands at columns 0, 72 and 144; the last has 56 columns left, so it is skipped unless
    // allowPartial is set.
    const int64_t advance = static_cast<int64_t>(stamp->s()) + gap;
    for (int64_t column = firstColumn; column < mFaceImage->s(); column += advance) {
        pastePicture(mFaceImage.get(), stamp.get(), row, static_cast<int>(column), allowPartial != 0);
        // A gap that cancels the stamp's width would never move the column on, so one paste is
        // made and the loop ends.
        if (advance <= 0) break;
    }
    return 1;
}

int RkVistacoreGeometry::faceImageAppendColumn(const char* imagePath, int firstRow, int column, int gap,
                                               int allowPartial) {
    if (!mFaceImage) return 0;
    osg::ref_ptr<osg::Image> stamp = imagePath ? scenefiles::readImageFile(imagePath) : nullptr;
    // A missing or unreadable picture leaves the face image as it is but still returns 1, where
    // faceImageAppendRow() returns 0.
    if (!stamp) return 1;
    const int64_t advance = static_cast<int64_t>(stamp->t()) + gap;
    for (int64_t row = firstRow; row < mFaceImage->t(); row += advance) {
        pastePicture(mFaceImage.get(), stamp.get(), static_cast<int>(row), column, allowPartial != 0);
        if (advance <= 0) break;
    }
    return 1;
}
