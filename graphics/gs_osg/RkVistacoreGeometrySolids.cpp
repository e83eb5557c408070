// The solids of the world geometry: box, upright box, cylinder, cone, sphere
// and sign base, each tessellated here into scene geometry.
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include "graphics/gs_osg/BoxMergingGeode.h"
#include "graphics/gs_osg/RkGsMaterialTexOperator.h"
#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"

#include <osg/AutoTransform>
#include <osg/Geometry>
#include <osg/PositionAttitudeTransform>
#include <osg/ShapeDrawable>
#include <osgUtil/SmoothingVisitor>

#include <cfloat>
#include <cmath>

namespace {

// The angle constants as the solids' tessellation has them.
constexpr double kFullTurn = 6.2831852;
// Only the start angle of the cone's base disc. The steps from there use kFullTurn, so the two
// constants are not interchangeable digit for digit.
constexpr double kFullTurnRim = 6.283185;
constexpr double kHalfTurn = 3.1415926;
constexpr double kSouthPole = -1.5707963;
// One eighteenth of a full turn in radians, 20 degrees. It is written out rather than derived, so
// it must change together with kCylinderRing or the ring no longer closes evenly.
constexpr double kCylinderStep = 0.3490658503988659;
constexpr int kCylinderRing = 18;
constexpr int kRoundSegments = 40;
constexpr int kRoundRows = 20;
constexpr double kSignBaseEdge = 50.0;
constexpr double kUprightApart = 1e-5;

// A geometry of the points drawn as one primitive of `mode`, smoothed.
osg::ref_ptr<osg::Geometry> smoothedFace(osg::Vec3Array* points, GLenum mode) {
    osg::ref_ptr<osg::Geometry> face = new osg::Geometry();
    face->setVertexArray(points);
    face->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(points->size())));
    // A crease angle of PI averages normals across every edge inside this geometry without
    // splitting vertices. Hard edges between faces survive only because each face is a geometry of
    // its own, which is why the box and cylinder call this once per face.
    osgUtil::SmoothingVisitor::smooth(*face, osg::PI);
    return face;
}

// The 18 points of a cylinder ring at height z.
osg::ref_ptr<osg::Vec3Array> cylinderRing(const RkGePoint& centre, float radius, double z) {
    osg::ref_ptr<osg::Vec3Array> ring = new osg::Vec3Array();
    double angle = 0.0;
    for (int k = 0; k < kCylinderRing; ++k) {
        ring->push_back(osg::Vec3(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), z));
        angle += kCylinderStep;
    }
    return ring;
}

// One ring of a round solid between an upper and a lower circle: 40 segments
// and a closing pair at angle 0, each vertex with its normal and texture
// coordinate, drawn as a quad strip of 82 vertices.
struct RoundEdge {
    // Height in the solid's own frame; placeRoundSolid supplies the world position.
    double z;
    double radius;
    double v;
    double normalRatio;  // the horizontal length of the normal
    double normalZ;
};

// Each pair goes in as upper then lower while the angle grows counterclockwise, which makes the
// quads face outward. Swapping the two edges would turn the row inside out. A circle of radius 0,
// at a tip or pole, collapses its quads to triangles.
osg::ref_ptr<osg::Geometry> roundRow(const RoundEdge& upper, const RoundEdge& lower) {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array();
    osg::ref_ptr<osg::Vec2Array> texture = new osg::Vec2Array();
    auto add = [&](double c, double s, double u, const RoundEdge& edge) {
        normals->push_back(osg::Vec3(c * edge.normalRatio, s * edge.normalRatio, edge.normalZ));
        texture->push_back(osg::Vec2(u, edge.v));
        vertices->push_back(osg::Vec3(c * edge.radius, s * edge.radius, edge.z));
    };
    const double step = kFullTurn / kRoundSegments;
    double angle = 0.0;
    double u = 0.0;
    for (int j = 0; j < kRoundSegments; ++j) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        add(c, s, u, upper);
        add(c, s, u, lower);
        angle += step;
        u += 1.0 / kRoundSegments;
    }
    // The closing pair repeats the position of the first but needs vertices of its own, because u
    // is 0 there and 1 here. The exact cosine and sine make the seam meet without the rounding
    // gathered in angle: 40 pairs plus this one give 82 vertices.
    add(1.0, 0.0, 1.0, upper);
    add(1.0, 0.0, 1.0, lower);
    osg::ref_ptr<osg::Geometry> row = new osg::Geometry();
    row->setVertexArray(vertices);
    row->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    row->setTexCoordArray(0, texture, osg::Array::BIND_PER_VERTEX);
    row->addPrimitiveSet(new osg::DrawArrays(GL_QUAD_STRIP, 0, static_cast<GLsizei>(vertices->size())));
    return row;
}

// The base disc of a cone: centre, 40 rim points turning clockwise from the
// full turn, and the closing rim point at angle 0.
osg::ref_ptr<osg::Geometry> coneBase(double radius, double z) {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    osg::ref_ptr<osg::Vec2Array> texture = new osg::Vec2Array();
    // The triangle fan turns around its first vertex, so the centre has to go in before the rim.
    vertices->push_back(osg::Vec3(0.0, 0.0, z));
    texture->push_back(osg::Vec2(0.5, 0.5));
    // Counting the angle down winds the fan clockwise from above, so that its front faces down
    // like the normal set below.
    double angle = kFullTurnRim;
    for (int j = 0; j < kRoundSegments; ++j) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        texture->push_back(osg::Vec2(c * 0.5 + 0.5, s * 0.5 + 0.5));
        vertices->push_back(osg::Vec3(c * radius, s * radius, z));
        angle -= kFullTurn / kRoundSegments;
    }
    vertices->push_back(osg::Vec3(radius, 0.0, z));
    texture->push_back(osg::Vec2(1.0, 0.0));
    osg::ref_ptr<osg::Geometry> base = new osg::Geometry();
    base->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec3Array> down = new osg::Vec3Array();
    down->push_back(osg::Vec3(0.0f, 0.0f, -1.0f));
    base->setNormalArray(down, osg::Array::BIND_OVERALL);
    base->setTexCoordArray(0, texture, osg::Array::BIND_PER_VERTEX);
    base->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(vertices->size())));
    return base;
}

// The geode placed at the point, hung into the entity group when there is one.
void placeRoundSolid(osg::Group* entityGroup, osg::Geode* geode, const RkGePoint& position) {
    // The solid's vertices stay small numbers around its own origin, while the position is kept in
    // double precision in the transform. Without an entity group the placement is released on
    // return, so the caller must hold its own reference to the geode.
    osg::ref_ptr<osg::PositionAttitudeTransform> placement = new osg::PositionAttitudeTransform();
    placement->setPivotPoint(osg::Vec3d(0.0, 0.0, 0.0));
    placement->setPosition(osg::Vec3d(position.x, position.y, position.z));
    placement->addChild(geode);
    if (entityGroup) entityGroup->addChild(placement);
}

}  // namespace

bool RkVistacoreGeometry::addBoxFaces(const RkGePoint& base, double lengthX, double lengthY, double height) {
    // Tested before the corners are fetched, so this early return leaves nothing to release.
    if (!mCurrentGeode) return false;
    double** corners = nullptr;
    RkGsMaterialTexOperator::rectangleCorners(corners, lengthX, lengthY);
    osg::Vec3 b[4];
    osg::Vec3 t[4];
    for (int i = 0; i < 4; ++i) {
        b[i] = osg::Vec3(base.x + corners[i][0], base.y + corners[i][1], base.z);
        t[i] = osg::Vec3(base.x + corners[i][0], base.y + corners[i][1], base.z + height);
    }
    // The corners have been copied into b and t by now, and nothing below may read the array
    // again.
    RkGsMaterialTexOperator::releaseRectangleCorners(corners);
    // Four sides, then the bottom, then the top. The bottom runs through its corners in the
    // opposite order to the top, so the two face away from each other.
    const osg::Vec3 faces[6][4] = {{b[1], t[1], t[0], b[0]}, {b[2], t[2], t[1], b[1]}, {b[3], t[3], t[2], b[2]},
                                   {b[0], t[0], t[3], b[3]}, {b[3], b[2], b[1], b[0]}, {t[0], t[1], t[2], t[3]}};
    for (const auto& face : faces) {
        osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array(face, face + 4);
        mCurrentGeode->addDrawable(smoothedFace(points, GL_QUADS));
    }
    return true;
}

// Does nothing when the current geode is null or of another class. Both callers reach it straight
// after a successful addBoxFaces, with no other drawable added in between.
void RkVistacoreGeometry::mergeLastBox() {
    // An entity's geode culls an untextured box as one geometry of its faces.
    if (auto* geode = dynamic_cast<BoxMergingGeode*>(mCurrentGeode.get())) geode->addLastBox();
}

int RkVistacoreGeometry::box(const RkGePoint& corner, double lengthX, double lengthY, double height, int) {
    if (!addBoxFaces(corner, lengthX, lengthY, height)) return 0;
    // Textures go on before the merge, since merging concerns a box that has been left untextured.
    mMaterialTextureDraw->applyBoxTextures();
    mergeLastBox();
    return 1;
}

int RkVistacoreGeometry::drawUprightBox(const RkGePoint& base, const RkGePoint& top, double lengthX, double lengthY,
                                        double) {
    const double height = top.z - base.z;
    // Only a top that is off the base in both x and y goes through box(), which also applies
    // textures. From (0,0,0), a top at (1,1,3) takes that path, while (1,0,3) gets plain faces.
    // Either way the box stands straight on the base, 3 high.
    if (std::fabs(base.x - top.x) > kUprightApart && std::fabs(base.y - top.y) > kUprightApart)
        return box(base, lengthX, lengthY, height, 0);
    if (!addBoxFaces(base, lengthX, lengthY, height)) return 0;
    mergeLastBox();
    return 1;
}

int RkVistacoreGeometry::cylinder(const RkGePoint& baseCentre, double radius, double height) {
    if (!mCurrentGeode) return 0;
    const float ringRadius = static_cast<float>(radius);
    osg::ref_ptr<osg::Vec3Array> bottom = cylinderRing(baseCentre, ringRadius, baseCentre.z);
    osg::ref_ptr<osg::Vec3Array> top = cylinderRing(baseCentre, ringRadius, baseCentre.z + height);
    // The ring faces up as built, so the bottom cap needs it reversed to face down.
    osg::ref_ptr<osg::Vec3Array> bottomReversed = new osg::Vec3Array(bottom->rbegin(), bottom->rend());
    osg::ref_ptr<osg::Vec3Array> side = new osg::Vec3Array();
    // Runs one step past the ring, and the modulo brings back point 0 to close the strip: 19
    // pairs, 38 vertices.
    for (int k = 0; k <= kCylinderRing; ++k) {
        side->push_back((*top)[k % kCylinderRing]);
        side->push_back((*bottom)[k % kCylinderRing]);
    }
    mCurrentGeode->addDrawable(smoothedFace(top, GL_POLYGON));
    mCurrentGeode->addDrawable(smoothedFace(bottomReversed, GL_POLYGON));
    osg::ref_ptr<osg::Geometry> sideFace = smoothedFace(side, GL_QUAD_STRIP);
    mCurrentGeode->addDrawable(sideFace);
    // The side strip, not a cap, has to be the current geometry before the cylinder textures are
    // applied.
    mMaterialTextureDraw->setCurrentGeometry(sideFace);
    mMaterialTextureDraw->applyCylinderTextures(kCylinderRing, radius, height);
    return 1;
}

int RkVistacoreGeometry::cone(const RkGePoint& baseCentre, double radius, double height) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    double normalZ = radius / std::sqrt(radius * radius + height * height);
    const double normalRatio = 1.0 / std::sqrt(1.0 + normalZ * normalZ);
    // Scales the pair to unit length: radius 3 and height 4 give 0.6, then a ratio of about 0.857
    // and a z of about 0.514. Every row shares it because the slope of a cone is constant.
    normalZ *= normalRatio;
    // The tip starts at 1.25 times the height and the rows descend to 0.25, where the base disc
    // closes them. With height 4 the cone spans z 1 to 5 above the given point.
    RoundEdge upper{1.25 * height, 0.0, 1.0, normalRatio, normalZ};
    for (int row = 0; row < kRoundRows; ++row) {
        RoundEdge lower{upper.z - height / kRoundRows, upper.radius + radius / kRoundRows,
                        upper.v - 1.0 / kRoundRows, normalRatio, normalZ};
        geode->addDrawable(roundRow(upper, lower));
        upper = lower;
    }
    geode->addDrawable(coneBase(radius, 0.25 * height));
    placeRoundSolid(mEntityGroup.get(), geode, baseCentre);
    return 1;
}

int RkVistacoreGeometry::sphere(const RkGePoint& centre, double radius) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    double latitude = kSouthPole;
    // The south pole is set exactly, with radius 0 and a normal straight down. Rows climb from
    // here by 9 degrees each, so with radius 10 the first upper circle lies at z of about -9.88
    // with radius of about 1.56.
    RoundEdge lower{-radius, 0.0, 0.0, 0.0, -1.0};
    for (int row = 0; row < kRoundRows; ++row) {
        latitude += kHalfTurn / kRoundRows;
        // The cosine and sine of the latitude serve as both scaled position and unit normal,
        // because a sphere's normal points away from its centre.
        RoundEdge upper{std::sin(latitude) * radius, std::cos(latitude) * radius, lower.v + 1.0 / kRoundRows,
                        std::cos(latitude), std::sin(latitude)};
        geode->addDrawable(roundRow(upper, lower));
        lower = upper;
    }
    placeRoundSolid(mEntityGroup.get(), geode, centre);
    return 1;
}

int RkVistacoreGeometry::signBase(const RkGePoint& position) {
    osg::ref_ptr<osg::AutoTransform> marker = new osg::AutoTransform();
    if (mCurrentGeode && mCurrentGeode->getNumDrawables() > 0) {
        // What has been drawn so far moves under the marker, and leaving the entity group keeps it
        // from being drawn twice. Its vertices now count from the marker's position. mCurrentGeode
        // is not reset, so drawables added to it later follow the marker too.
        marker->addChild(mCurrentGeode);
        if (mEntityGroup) mEntityGroup->removeChild(mCurrentGeode);
    } else {
        osg::ref_ptr<osg::Geode> cube = new osg::Geode();
        cube->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0.0f, 0.0f, 0.0f), kSignBaseEdge)));
        marker->addChild(cube);
    }
    marker->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_SCREEN);
    marker->setAutoScaleToScreen(true);
    // These bounds leave the automatic scale practically unlimited, so the marker keeps its size
    // on screen at any distance.
    marker->setMinimumScale(0.0);
    marker->setMaximumScale(FLT_MAX);
    marker->setPosition(osg::Vec3(position.x, position.y, position.z));
    if (mEntityGroup) mEntityGroup->addChild(marker);
    return 1;
}
