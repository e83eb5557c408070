// Section sweeps along a polyline and roads laid as tiles on the ground.
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include "database/KtLogger.h"
#include "geometry/RkGeMatrix.h"
#include "graphics/gs_osg/SceneFileGate.h"

#include <osg/CullFace>
#include <osg/LineWidth>
#include <osg/PositionAttitudeTransform>
#include <osg/Texture2D>
#include <osgUtil/SmoothingVisitor>

#include <cmath>
#include <vector>

namespace {

// ---- Sweeps ----

using SweepSection = std::vector<RkGePoint>;

constexpr double kSweepPi = 3.14159265358979323846;

// The orientation of a segment: local x along it, local y horizontal to its
// left, local z up (tilted with the segment). A vertical segment maps local
// y to the world x axis.
RkGeMatrix segmentOrientation(const RkGePoint& a, const RkGePoint& b) {
    const RkGeVector d = b - a;
    const double length = d.length();
    const double horizontal = std::hypot(d.x, d.y);
    RkGeMatrix orientation;
    if (length > 0.0 && (horizontal / length) * 180.0 / 3.1415926 > 1e-5) {
        const double c = d.x / horizontal, s = d.y / horizontal, u = horizontal / length, t = d.z / length;
        RkGeMatrix tilt;
        tilt(0, 0) = u, tilt(0, 2) = t;
        tilt(2, 0) = -t, tilt(2, 2) = u;
        RkGeMatrix heading;
        heading(0, 0) = c, heading(0, 1) = s;
        heading(1, 0) = -s, heading(1, 1) = c;
        return tilt * heading;
    }
    const double g = d.z > 0.0 ? 1.0 : -1.0;
    orientation.setCoordSystem(RkGePoint::kOrigin, RkGeVector(0, 0, g), RkGeVector(1, 0, 0), RkGeVector(0, g, 0));
    return orientation;
}

SweepSection placedSection(const SweepSection& section, const RkGeMatrix& transform) {
    SweepSection placed = section;
    for (RkGePoint& point : placed) point.transformBy(transform);
    return placed;
}

// The turn at an inner vertex that mitres the section between the segment
// arriving from `prev` and the one leaving to `next`: the half turn with its
// stretch (applied to the section there) and the full turn (applied to the
// orientation that the following segments inherit). Straight vertices turn
// and stretch nothing.
void vertexMitre(const RkGePoint& prev, const RkGePoint& cur, const RkGePoint& next, RkGeMatrix& halfAndStretch,
                 RkGeMatrix& fullTurn) {
    halfAndStretch.setToIdentity();
    fullTurn.setToIdentity();
    const RkGeVector back = (prev - cur).normal();
    const RkGeVector ahead = (next - cur).normal();
    const RkGeVector cross = ahead.crossProduct(back);
    if (cross.length() <= 1e-10) return;
    const RkGeVector axis = cross.normal();
    const RkGeVector w = back.crossProduct(axis).normal();
    const double half = std::acos(std::clamp(back.dotProduct(ahead), -1.0, 1.0)) / 2.0;
    RkGeVector turned = w;
    turned.rotateBy(kSweepPi / 2.0, axis);
    const double halfAngle = turned.isEqualTo(back) ? kSweepPi / 2.0 - half : half - kSweepPi / 2.0;
    const RkGeMatrix halfTurn = RkGeMatrix::rotation(halfAngle, axis);
    fullTurn = RkGeMatrix::rotation(2.0 * halfAngle, axis);
    RkGeVector mitre = w;
    mitre.rotateBy(halfAngle, axis);
    halfAndStretch = halfTurn * RkGeMatrix::scaling(mitre.normal(), 1.0 / std::sin(half));
}

// The section placed at every path vertex, in path order.
std::vector<SweepSection> placeSections(const SweepSection& section, const std::vector<RkGePoint>& path) {
    std::vector<SweepSection> placed;
    const size_t count = path.size();
    RkGeMatrix previous = segmentOrientation(path[0], path[1]);
    placed.push_back(placedSection(section, previous * RkGeMatrix::translation(path[0] - RkGePoint::kOrigin)));
    for (size_t cur = 1; cur + 1 < count; ++cur) {
        RkGeMatrix halfAndStretch, fullTurn;
        vertexMitre(path[cur - 1], path[cur], path[cur + 1], halfAndStretch, fullTurn);
        placed.push_back(placedSection(
            section, previous * halfAndStretch * RkGeMatrix::translation(path[cur] - RkGePoint::kOrigin)));
        previous = previous * fullTurn;
    }
    placed.push_back(
        placedSection(section, previous * RkGeMatrix::translation(path[count - 1] - RkGePoint::kOrigin)));
    return placed;
}

osg::ref_ptr<osg::Geometry> sweepFace(GLenum mode, const std::vector<RkGePoint>& corners) {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    for (const RkGePoint& corner : corners) vertices->push_back(osg::Vec3(corner.x, corner.y, corner.z));
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(vertices->size())));
    osgUtil::SmoothingVisitor::smooth(*geometry, osg::PI);
    return geometry;
}

// The closed prism between the sections at the two ends of a segment.
void addSweepSkin(osg::Geode& geode, const SweepSection& a, const SweepSection& b) {
    const size_t n = a.size();
    const SweepSection aReversed(a.rbegin(), a.rend());
    const SweepSection bReversed(b.rbegin(), b.rend());
    if (n > 4) {
        geode.addDrawable(sweepFace(GL_POLYGON, aReversed));
        geode.addDrawable(sweepFace(GL_POLYGON, b));
        std::vector<RkGePoint> side;
        for (size_t i = 0; i < n; ++i) {
            side.push_back(b[i]);
            side.push_back(a[i]);
        }
        side.push_back(b[0]);
        side.push_back(a[0]);
        geode.addDrawable(sweepFace(GL_QUAD_STRIP, side));
        return;
    }
    geode.addDrawable(sweepFace(GL_POLYGON, a));
    geode.addDrawable(sweepFace(GL_POLYGON, bReversed));
    for (size_t j = 0; j + 1 < n; ++j) geode.addDrawable(sweepFace(GL_QUADS, {b[j + 1], a[j + 1], a[j], b[j]}));
    geode.addDrawable(sweepFace(GL_QUADS, {b[0], a[0], a[n - 1], b[n - 1]}));
}

// ---- Roads ----

constexpr double kRoadMinLength = 1e-4;
constexpr double kRoadPatchRaise = 0.1;
constexpr double kRoadPatchHeight = 0.02;

// One tile, sx along the road and sy across it at height hz, seen from above
// only, with the picture (when read) covering it once.
osg::ref_ptr<osg::Geometry> roadTile(double sx, double sy, double hz, osg::Image* picture) {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    vertices->push_back(osg::Vec3(0, sy, hz));
    vertices->push_back(osg::Vec3(sx, sy, hz));
    vertices->push_back(osg::Vec3(sx, 0, hz));
    vertices->push_back(osg::Vec3(0, 0, hz));
    osg::ref_ptr<osg::Vec2Array> coords = new osg::Vec2Array();
    coords->push_back(osg::Vec2(0, 0));
    coords->push_back(osg::Vec2(1, 0));
    coords->push_back(osg::Vec2(1, 1));
    coords->push_back(osg::Vec2(0, 1));
    osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array();
    normal->push_back(osg::Vec3(0, 0, 1));
    osg::ref_ptr<osg::Geometry> tile = new osg::Geometry();
    tile->setVertexArray(vertices);
    tile->setTexCoordArray(0, coords);
    tile->setNormalArray(normal, osg::Array::BIND_OVERALL);
    tile->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    osg::StateSet* state = tile->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::ON);
    state->setAttributeAndModes(new osg::CullFace(osg::CullFace::FRONT), osg::StateAttribute::ON);
    if (picture) state->setTextureAttributeAndModes(0, new osg::Texture2D(picture), osg::StateAttribute::ON);
    return tile;
}

osg::ref_ptr<osg::Image> readRoadPicture(const char* path) {
    return path && *path ? scenefiles::readImageFile(path) : nullptr;
}

// ---- Railings ----

// A railing's sizes as shares of the road's width: its height, the side of
// its posts, and how far its middle stands in from the road's edge.
constexpr double kRailingHeightShare = 0.15;
constexpr double kRailingPostShare = 0.02;
// The railing panel spans this share of the railing's height, from its base.
constexpr double kRailingPanelBottom = 0.15;
constexpr double kRailingPanelTop = 0.85;

// The look a railing part takes from its picture: the picture on unit 0,
// blended when it has see-through pixels; without a picture a plain grey.
void dressRailingPart(osg::Geometry& part, osg::Image* picture) {
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array();
    colour->push_back(picture ? osg::Vec4(1, 1, 1, 1) : osg::Vec4(0.75f, 0.75f, 0.75f, 1));
    part.setColorArray(colour, osg::Array::BIND_OVERALL);
    if (!picture) return;
    osg::StateSet* state = part.getOrCreateStateSet();
    state->setTextureAttributeAndModes(0, new osg::Texture2D(picture), osg::StateAttribute::ON);
    if (picture->isImageTranslucent()) {
        state->setMode(GL_BLEND, osg::StateAttribute::ON);
        state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    }
}

// A post in its frame (x along the road, y up, z across): a square column of
// side `side` and height `height` standing on the frame's origin, each face
// showing the picture once.
osg::ref_ptr<osg::Geometry> railingPost(double side, double height, osg::Image* picture) {
    const float h = static_cast<float>(side / 2.0);
    const float top = static_cast<float>(height);
    // The four sides, each from its lower left corner seen from outside, and the top.
    const osg::Vec3 faces[5][4] = {
        {{-h, 0, h}, {h, 0, h}, {h, top, h}, {-h, top, h}},
        {{h, 0, h}, {h, 0, -h}, {h, top, -h}, {h, top, h}},
        {{h, 0, -h}, {-h, 0, -h}, {-h, top, -h}, {h, top, -h}},
        {{-h, 0, -h}, {-h, 0, h}, {-h, top, h}, {-h, top, -h}},
        {{-h, top, h}, {h, top, h}, {h, top, -h}, {-h, top, -h}},
    };
    const osg::Vec3 normals[5] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}};
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    osg::ref_ptr<osg::Vec3Array> normalArray = new osg::Vec3Array();
    osg::ref_ptr<osg::Vec2Array> coords = new osg::Vec2Array();
    const osg::Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int f = 0; f < 5; ++f) {
        for (int k = 0; k < 4; ++k) {
            vertices->push_back(faces[f][k]);
            normalArray->push_back(normals[f]);
            coords->push_back(corners[k]);
        }
    }
    osg::ref_ptr<osg::Geometry> post = new osg::Geometry();
    post->setVertexArray(vertices);
    post->setNormalArray(normalArray, osg::Array::BIND_PER_VERTEX);
    post->setTexCoordArray(0, coords);
    post->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices->size())));
    dressRailingPart(*post, picture);
    return post;
}

// The panel between the posts in its frame: an upright rectangle `length`
// along the road and `height` high, its foot on the frame's origin, showing
// the picture once from either side.
osg::ref_ptr<osg::Geometry> railingPanel(double length, double height, osg::Image* picture) {
    const float l = static_cast<float>(length);
    const float top = static_cast<float>(height);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    vertices->push_back(osg::Vec3(0, 0, 0));
    vertices->push_back(osg::Vec3(l, 0, 0));
    vertices->push_back(osg::Vec3(l, top, 0));
    vertices->push_back(osg::Vec3(0, top, 0));
    osg::ref_ptr<osg::Vec2Array> coords = new osg::Vec2Array();
    coords->push_back(osg::Vec2(0, 0));
    coords->push_back(osg::Vec2(1, 0));
    coords->push_back(osg::Vec2(1, 1));
    coords->push_back(osg::Vec2(0, 1));
    osg::ref_ptr<osg::Geometry> panel = new osg::Geometry();
    panel->setVertexArray(vertices);
    panel->setTexCoordArray(0, coords);
    panel->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    // A flat panel seen from both sides shows its picture as it is.
    osg::StateSet* state = panel->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    dressRailingPart(*panel, picture);
    return panel;
}

// The railing parts of a road, shared by every tile: a post dressed with
// the main-railing picture and a panel dressed with the side-railing picture.
struct RoadRailing {
    osg::ref_ptr<osg::Geometry> post;
    osg::ref_ptr<osg::Geometry> panel;
    double tileLength = 0.0;
    double roadWidth = 0.0;
    double tileHeight = 0.0;
    double inset = 0.0;
    double panelBottom = 0.0;
};

RoadRailing roadRailing(double width, double tileHeight, osg::Image* sidePicture, osg::Image* mainPicture) {
    RoadRailing railing;
    const double height = width * kRailingHeightShare;
    const double postSide = width * kRailingPostShare;
    railing.tileLength = width / 2.0;
    railing.roadWidth = width;
    railing.tileHeight = tileHeight;
    railing.inset = postSide / 2.0;
    railing.panelBottom = height * kRailingPanelBottom;
    railing.post = railingPost(postSide, height, mainPicture);
    railing.panel = railingPanel(railing.tileLength, height * (kRailingPanelTop - kRailingPanelBottom), sidePicture);
    return railing;
}

// The two railing frames of a road tile, one along each edge of the road
// (the far one following the road's width), standing on the tile: each frame
// is turned upright (its y axis up) and holds a post at the tile's start, one
// half-way along it and the panel running the tile's length between them.
void addRailingFrames(osg::PositionAttitudeTransform& tile, const RoadRailing& railing) {
    osg::ref_ptr<osg::PositionAttitudeTransform> near = new osg::PositionAttitudeTransform();
    near->setPosition(osg::Vec3d(0, railing.inset, railing.tileHeight));
    near->setAttitude(osg::Quat(osg::PI_2, osg::Vec3d(1, 0, 0)));
    const std::pair<osg::Vec3d, osg::Geometry*> parts[] = {
        {osg::Vec3d(0, 0, 0), railing.post.get()},
        {osg::Vec3d(railing.tileLength / 2.0, 0, 0), railing.post.get()},
        {osg::Vec3d(0, railing.panelBottom, 0), railing.panel.get()}};
    for (const auto& [position, drawable] : parts) {
        osg::ref_ptr<osg::PositionAttitudeTransform> part = new osg::PositionAttitudeTransform();
        part->setPosition(position);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        geode->addDrawable(drawable);
        part->addChild(geode);
        near->addChild(part);
    }
    osg::ref_ptr<osg::PositionAttitudeTransform> far =
        new osg::PositionAttitudeTransform(*near, osg::CopyOp::SHALLOW_COPY);
    far->setPosition(osg::Vec3d(0, railing.roadWidth - railing.inset, railing.tileHeight));
    tile.addChild(near);
    tile.addChild(far);
}

// Lays `count` tiles from `start` along the heading, each in a transform of
// its own, under one new group of the road group.
void layTiles(osg::Group& road, osg::Geometry* tile, const osg::Vec3d& start, double heading, double step,
              int64_t count, const RoadRailing* railing) {
    osg::ref_ptr<osg::Group> tiles = new osg::Group();
    const osg::Quat attitude(heading, osg::Vec3d(0, 0, 1));
    for (int64_t i = 0; i < count; ++i) {
        osg::ref_ptr<osg::PositionAttitudeTransform> placement = new osg::PositionAttitudeTransform();
        placement->setPosition(start + osg::Vec3d(std::cos(heading), std::sin(heading), 0) * (step * i));
        placement->setAttitude(attitude);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        geode->addDrawable(tile);
        placement->addChild(geode);
        if (railing) addRailingFrames(*placement, *railing);
        tiles->addChild(placement);
    }
    road.addChild(tiles);
}

// The tiles of one segment from p0 to p1 (horizontal length `length`); false
// when the tile cap would be passed.
bool laySegment(osg::Group& road, osg::Geometry* tile, const RoadRailing& railing, const RkGePoint& p0,
                const RkGePoint& p1, double heading, double length, double halfWidth, int64_t& tilesLeft) {
    const double count = std::floor(length / halfWidth);
    if (count > static_cast<double>(tilesLeft)) return false;
    const double z0 = (p0.z + p1.z) / 2.0;
    const osg::Vec3d start(p0.x + halfWidth * std::sin(heading), p0.y - halfWidth * std::cos(heading), z0);
    layTiles(road, tile, start, heading, halfWidth, static_cast<int64_t>(count), &railing);
    tilesLeft -= static_cast<int64_t>(count);
    return true;
}

void logRoadCap() {
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, __func__,
                                  "road needs more than %lld tiles; the rest is not laid",
                                  static_cast<long long>(RkVistacoreGeometry::kMaxRoadTiles));
}

}  // namespace

// ---- Section sweep ----

int RkVistacoreGeometry::sweepSection(KtArray<RkGePoint*>& section, KtArray<RkGePoint>& path) {
    if (path.isEmpty()) return 0;
    SweepSection outline;
    for (int32_t i = 0; i < section.length(); ++i) {
        if (section[i]) outline.push_back(*section[i]);
    }
    // A single vertex, or a section too small to close a prism, draws nothing.
    if (path.length() < 2 || outline.size() < 3 || !mCurrentGeode) return 1;
    std::vector<RkGePoint> vertices;
    for (int32_t i = 0; i < path.length(); ++i) {
        // Repeated vertices would leave their mitre undefined: each stands once.
        if (!vertices.empty() && vertices.back().isEqualTo(path[i])) continue;
        vertices.push_back(path[i]);
    }
    if (vertices.size() < 2) return 1;
    const std::vector<SweepSection> placed = placeSections(outline, vertices);
    for (size_t i = 0; i + 1 < placed.size(); ++i) addSweepSkin(*mCurrentGeode, placed[i], placed[i + 1]);
    return 1;
}

// ---- Roads ----

int RkVistacoreGeometry::roadSegment(const RkGePoint& start, const RkGePoint& end, double width, const char* image1,
                                     const char* image2, const char* image3) {
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    if (!(length > kRoadMinLength)) return 0;
    osg::ref_ptr<osg::Group> road = new osg::Group();
    if (width > 0.0 && std::isfinite(width)) {
        osg::ref_ptr<osg::Geometry> tile = roadTile(width / 2.0, width, width / 100.0, readRoadPicture(image1));
        const RoadRailing railing = roadRailing(width, width / 100.0, readRoadPicture(image2), readRoadPicture(image3));
        int64_t tilesLeft = RkVistacoreGeometry::kMaxRoadTiles;
        if (!laySegment(*road, tile, railing, start, end, std::atan2(dy, dx), length, width / 2.0, tilesLeft))
            logRoadCap();
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
        vertices->push_back(osg::Vec3(start.x, start.y, start.z + kRoadPatchRaise));
        vertices->push_back(osg::Vec3(end.x, end.y, end.z + kRoadPatchRaise));
        osg::ref_ptr<osg::Vec4Array> red = new osg::Vec4Array();
        red->push_back(osg::Vec4(1.0f, 0.0f, 0.0f, 0.5f));
        osg::ref_ptr<osg::Geometry> centreLine = new osg::Geometry();
        centreLine->setVertexArray(vertices);
        centreLine->setColorArray(red, osg::Array::BIND_OVERALL);
        centreLine->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, 2));
        centreLine->getOrCreateStateSet()->setAttribute(new osg::LineWidth(5.0f));
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        geode->addDrawable(centreLine);
        road->addChild(geode);
    }
    mModelNode = road;
    addToEntityGroup(road);
    return 1;
}

int RkVistacoreGeometry::road(KtArray<RkGePoint*>& centreLine, double width, const char* image1, const char* image2,
                              const char* image3, const char* image4) {
    osg::ref_ptr<osg::Group> road = new osg::Group();
    mModelNode = road;
    addToEntityGroup(road);
    // A road without width has nothing to lay.
    if (!(width > 0.0) || !std::isfinite(width)) return 1;
    const double halfWidth = width / 2.0;
    osg::ref_ptr<osg::Geometry> tile = roadTile(halfWidth, width, width / 100.0, readRoadPicture(image1));
    osg::ref_ptr<osg::Geometry> patch = roadTile(halfWidth, width, kRoadPatchHeight, readRoadPicture(image4));
    const RoadRailing railing = roadRailing(width, width / 100.0, readRoadPicture(image2), readRoadPicture(image3));
    int64_t tilesLeft = RkVistacoreGeometry::kMaxRoadTiles;
    for (int32_t i = 0; i + 1 < centreLine.length(); ++i) {
        const RkGePoint* p0 = centreLine[i];
        const RkGePoint* p1 = centreLine[i + 1];
        if (!p0 || !p1) continue;
        const double dx = p1->x - p0->x, dy = p1->y - p0->y;
        const double length = std::hypot(dx, dy);
        if (!(length > kRoadMinLength)) continue;
        const double heading = std::atan2(dy, dx);
        if (!laySegment(*road, tile, railing, *p0, *p1, heading, length, halfWidth, tilesLeft) || tilesLeft < 2) {
            logRoadCap();
            break;
        }
        // A width × width patch centred on the segment's end.
        const double s = std::sin(heading), c = std::cos(heading);
        const osg::Vec3d patchStart(p1->x + halfWidth * (s - c), p1->y - halfWidth * (c + s), p1->z + kRoadPatchRaise);
        layTiles(*road, patch, patchStart, heading, halfWidth, 2, nullptr);
        tilesLeft -= 2;
    }
    return 1;
}
