#include "graphics/handlers/ScenePicks.h"

#include "database/HvApInterface.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "graphics/gs_osg/SceneGraphNames.h"
#include "graphics/handlers/ChangeLineLineSegmentIntersector.h"
#include "graphics/handlers/PickSelection.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "runtime/HvEdCommandLine.h"

#include <osg/ClipNode>
#include <osg/Geode>
#include <osg/Transform>
#include <osg/Viewport>
#include <osgUtil/IntersectionVisitor>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The names of the view's own nodes: a hit on them is no model content.
bool isAuxiliaryName(const std::string& name) {
    static const char* const kNames[] = {"IconRotatePoint", "axesballs", "secondroot", "MainCamera",
                                         "BlkCamera",       "BlkRect",   "mcamera",    "mRoot"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* known) { return name == known; });
}

osg::Matrixd windowMatrixOf(const osg::Camera& camera) {
    const osg::Matrixd vpw = camera.getViewMatrix() * camera.getProjectionMatrix();
    return camera.getViewport() ? vpw * camera.getViewport()->computeWindowMatrix() : vpw;
}

void announceSelection() { hvedCommand(L"SelectedCmds"); }

// The clip planes that cut a part of the scene, in world coordinates: those
// of a clip node, placed where the node stands (the section box's clip node
// hangs under the transform that its dragger moves). What they cut is the
// subgraph that shares the clip node's state set.
struct ClipCut {
    const osg::StateSet* stateSet;
    std::vector<osg::Plane> planes;
};

// The clip node among the users of a hit node's state set, or null.
const osg::ClipNode* clipNodeOf(const osg::StateSet* stateSet) {
    if (!stateSet) return nullptr;
    for (unsigned int i = 0; i < stateSet->getNumParents(); ++i)
        if (auto* clip = dynamic_cast<const osg::ClipNode*>(stateSet->getParent(i))) return clip;
    return nullptr;
}

// The world planes of `clip`; none when it has no planes or stands nowhere
// that the scene draws it.
std::vector<osg::Plane> worldPlanesOf(const osg::ClipNode& clip) {
    std::vector<osg::Plane> planes;
    if (clip.getNumClipPlanes() == 0 || clip.getNodeMask() == 0) return planes;
    const osg::MatrixList placements = clip.getWorldMatrices();
    const osg::Matrixd toWorld = placements.empty() ? osg::Matrixd::identity() : placements.front();
    for (unsigned int i = 0; i < clip.getNumClipPlanes(); ++i) {
        osg::Plane plane(clip.getClipPlane(i)->getClipPlane());
        // Planes take the inverse of the matrix that carries their points.
        plane.transform(toWorld);
        planes.push_back(plane);
    }
    return planes;
}

// The world planes of the clip node that cuts the scene part on `path`, or
// null when none does.
const std::vector<osg::Plane>* clipPlanesOnPath(const osg::NodePath& path, std::vector<ClipCut>& cuts) {
    for (const osg::Node* node : path) {
        const osg::StateSet* stateSet = node->getStateSet();
        const osg::ClipNode* clip = clipNodeOf(stateSet);
        if (!clip) continue;
        auto known = std::find_if(cuts.begin(), cuts.end(), [&](const ClipCut& cut) { return cut.stateSet == stateSet; });
        if (known == cuts.end()) known = cuts.insert(cuts.end(), ClipCut{stateSet, worldPlanesOf(*clip)});
        return &known->planes;
    }
    return nullptr;
}

// A point is kept where every plane's distance is not negative; a hair of
// tolerance keeps the points that lie on a plane.
constexpr double kOnPlane = 1e-6;

// Whether the clip planes on the hit's path cut its point away: the view
// shows nothing of a scene part there, so a pick must not take it.
bool isCutAway(const osgUtil::LineSegmentIntersector::Intersection& hit, std::vector<ClipCut>& cuts) {
    const std::vector<osg::Plane>* planes = clipPlanesOnPath(hit.nodePath, cuts);
    if (!planes) return false;
    const osg::Vec3d point = hit.getWorldIntersectPoint();
    return std::any_of(planes->begin(), planes->end(),
                       [&](const osg::Plane& plane) { return plane.distance(point) < -kOnPlane; });
}

// Whether the clip planes on the path cut the whole of the drawable or
// geode (or node) that ends it away: every corner of its box lies beyond
// one plane.
bool isWhollyCutAway(const osg::NodePath& path, std::vector<ClipCut>& cuts) {
    if (path.empty()) return false;
    const std::vector<osg::Plane>* planes = clipPlanesOnPath(path, cuts);
    if (!planes || planes->empty()) return false;
    osg::BoundingBox box;
    if (const osg::Drawable* drawable = path.back()->asDrawable()) {
        box = drawable->getBoundingBox();
    } else if (const osg::Geode* geode = path.back()->asGeode()) {
        box = geode->getBoundingBox();
    } else {
        box.expandBy(path.back()->getBound());
    }
    if (!box.valid()) return false;
    const osg::Matrixd toWorld = osg::computeLocalToWorld(path);
    std::vector<osg::Vec3d> corners;
    for (unsigned int i = 0; i < 8; ++i) corners.push_back(osg::Vec3d(box.corner(i)) * toWorld);
    return std::any_of(planes->begin(), planes->end(), [&](const osg::Plane& plane) {
        return std::all_of(corners.begin(), corners.end(),
                           [&](const osg::Vec3d& corner) { return plane.distance(corner) < -kOnPlane; });
    });
}

// Drops the hits that clip planes cut away, so that the hits are those the
// view shows, nearest first.
void dropCutAwayHits(osgUtil::LineSegmentIntersector& pick) {
    std::vector<ClipCut> cuts;
    osgUtil::LineSegmentIntersector::Intersections& hits = pick.getIntersections();
    for (auto hit = hits.begin(); hit != hits.end();) hit = isCutAway(*hit, cuts) ? hits.erase(hit) : std::next(hit);
}

// The layer colour the entity takes (colour index 256), when its layer opens.
bool layerColourOf(const RkDbEntity* entity, HvDbCmColor& colour) {
    if (entity->colorIndex() != scenegraph::kByLayer || entity->layerId().isNull()) return false;
    RkDbObject* object = nullptr;
    const int status = hvdbOpenObjectById(object, entity->layerId(), 0);
    const HvDbLayerTableRecord* layer = status == 0 ? HvDbLayerTableRecord::cast(object) : nullptr;
    if (layer) colour = layer->color();
    if (object) object->close();
    return layer != nullptr;
}

}  // namespace

osg::Vec3d windowToWorld(const osg::Camera& camera, const osg::Vec3d& window) {
    return window * osg::Matrixd::inverse(windowMatrixOf(camera));
}

osg::Vec3d worldToWindow(const osg::Camera& camera, const osg::Vec3d& world) { return world * windowMatrixOf(camera); }

osg::ref_ptr<osgUtil::LineSegmentIntersector> makePointerPick(osgViewer::Viewer* kernel,
                                                             const osgGA::GUIEventAdapter& event) {
    if (!kernel) return nullptr;
    const osg::Camera& camera = *kernel->getCamera();
    const osg::Vec3d nearPoint = windowToWorld(camera, osg::Vec3d(event.getX(), event.getY(), 0.0));
    const osg::Vec3d farPoint = windowToWorld(camera, osg::Vec3d(event.getX(), event.getY(), 1.0));
    osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector = new ChangeLineLineSegmentIntersector(nearPoint, farPoint);
    ChangeInterSectionVisitor visitor(intersector);
    if (osg::Group* scene = dynamic_cast<osg::Group*>(kernel->getSceneData())) scene->accept(visitor);
    dropCutAwayHits(*intersector);
    return intersector;
}

bool findPickableNode(const osg::NodePath& path, osg::Node*& node, osg::Group*& group) {
    for (osg::Node* candidate : path) {
        if (candidate->getNumParents() == 0) continue;
        if (candidate->getNumParents() == 2 && candidate->getParent(1)->getName() == scenegraph::kLayerScribe) {
            node = candidate->getParent(0);
            group = candidate->getParent(1);
            return true;
        }
        osg::Group* parent = candidate->getParent(0);
        if (parent->getName() == scenegraph::kLayerEntities) {
            node = candidate;
            group = parent->getNumParents() > 0 ? scenegraph::childGroupAt(parent->getParent(0), 0) : nullptr;
            return true;
        }
    }
    node = nullptr;
    return false;
}

bool pickEntityAtPointer(osgViewer::Viewer* kernel, const osgGA::GUIEventAdapter& event, RkDbEntity*& entity,
                         osg::Node*& node) {
    osg::ref_ptr<osgUtil::LineSegmentIntersector> pick = makePointerPick(kernel, event);
    if (!pick || !pick->containsIntersections()) return false;
    for (const osgUtil::LineSegmentIntersector::Intersection& hit : pick->getIntersections()) {
        osg::Node* found = nullptr;
        osg::Group* group = nullptr;
        if (!findPickableNode(hit.nodePath, found, group)) continue;
        if (RkDbEntity* picked = entityOfNode(found)) {
            entity = picked;
            node = found;
            return true;
        }
    }
    return false;
}

bool pickSelectAtPointer(osgViewer::Viewer* kernel, const osgGA::GUIEventAdapter& event, bool toggle) {
    osg::ref_ptr<osgUtil::LineSegmentIntersector> pick = makePointerPick(kernel, event);
    if (!pick || !pick->containsIntersections()) return false;
    for (const osgUtil::LineSegmentIntersector::Intersection& hit : pick->getIntersections()) {
        osg::Node* node = nullptr;
        osg::Group* group = nullptr;
        findPickableNode(hit.nodePath, node, group);
        if (highlightNode(node, kPickRed, kPickGreen, kPickBlue, toggle)) {
            announceSelection();
            return true;
        }
    }
    return true;
}

osg::ref_ptr<osgUtil::ChangePolytopeIntersector> makeBoxPick(double startX, double startY,
                                                              osgViewer::Viewer* kernel,
                                                              const osgGA::GUIEventAdapter& event) {
    if (!kernel) return nullptr;
    const double x = event.getXnormalized();
    const double y = event.getYnormalized();
    osg::ref_ptr<osgUtil::ChangePolytopeIntersector> intersector =
        new osgUtil::ChangePolytopeIntersector(osgUtil::Intersector::PROJECTION, std::min(startX, x),
                                               std::min(startY, y), std::max(startX, x), std::max(startY, y));
    osgUtil::IntersectionVisitor visitor(intersector);
    kernel->getCamera()->accept(visitor);
    // What the section box cut away wholly the view does not show: no box takes it.
    std::vector<ClipCut> cuts;
    osgUtil::ChangePolytopeIntersector::Intersections& hits = intersector->getIntersections();
    for (auto hit = hits.begin(); hit != hits.end();)
        hit = isWhollyCutAway(hit->nodePath, cuts) ? hits.erase(hit) : std::next(hit);
    return intersector;
}

void boxSelect(double startX, double startY, osgViewer::Viewer* kernel, const osgGA::GUIEventAdapter& event) {
    osg::ref_ptr<osgUtil::ChangePolytopeIntersector> pick = makeBoxPick(startX, startY, kernel, event);
    if (!pick || !pick->containsIntersections()) return;
    bool selected = false;
    // The box meets an entity once per face it holds: each entity is
    // highlighted once, from its own colour, so that its highlight does not
    // depend on how many of its faces the box caught.
    std::set<osg::Node*> highlighted;
    for (const osgUtil::ChangePolytopeIntersector::Intersection& hit : pick->getIntersections()) {
        const osg::NodePath& path = hit.nodePath;
        osg::Node* node = path.empty() ? nullptr : path.back();
        osg::Group* group = path.size() >= 2 ? path[path.size() - 2]->asGroup() : nullptr;
        findPickableNode(path, node, group);
        if (node && !highlighted.insert(node).second) continue;
        // Any entity selected is announced: the panes follow the box even
        // when the last hit was nothing selectable (a locked layer's entity).
        if (highlightNodeInBox(node, kPickRed, kPickGreen, kPickBlue)) selected = true;
    }
    if (selected) announceSelection();
}

bool dragPreviewPick(osgViewer::Viewer* kernel, const osgGA::GUIEventAdapter& event, osg::Group* host,
                     osg::MatrixTransform* preview, osgManipulator::Dragger* dragger, RkDbEntity*& entity) {
    osg::Node* node = nullptr;
    if (!preview || !dragger || !pickEntityAtPointer(kernel, event, entity, node)) return false;
    HvDbCmColor layerColour;
    const bool useLayerColour = layerColourOf(entity, layerColour);
    if (preview->getNumChildren() > 0) {
        preview->setMatrix(osg::Matrixd::identity());
        preview->removeChild(0u);
    }
    osg::ref_ptr<osg::Node> copy = osg::clone(node, osg::CopyOp::DEEP_COPY_NODES);
    if (!copy) return false;
    if (useLayerColour)
        setNodeMaterialColor(copy, layerColour.red(), layerColour.green(), layerColour.blue(), osg::StateAttribute::ON);
    preview->addChild(copy);
    if (dragger->getNumParents() == 0 && host) host->addChild(dragger);
    const osg::BoundingSphere bound = copy->getBound();
    const double radius = bound.radius() * 1.6;
    dragger->setMatrix(osg::Matrixd::scale(radius, radius, radius) * osg::Matrixd::translate(bound.center()));
    dragger->addTransformUpdating(preview, osgManipulator::DraggerTransformCallback::HANDLE_ALL);
    dragger->setHandleEvents(true);
    return true;
}

bool isPointerOverEmpty(const osgGA::GUIEventAdapter& event, osgViewer::Viewer* kernel) {
    osg::ref_ptr<osgUtil::LineSegmentIntersector> pick = makePointerPick(kernel, event);
    return pick && !pick->containsIntersections();
}

bool pointUnderPointer(const osgGA::GUIEventAdapter& event, osgViewer::Viewer* kernel, osg::Vec3f& point) {
    osg::ref_ptr<osgUtil::LineSegmentIntersector> pick = makePointerPick(kernel, event);
    if (!pick) return false;
    if (pick->containsIntersections()) point = pick->getFirstIntersection().getWorldIntersectPoint();
    return true;
}

bool collectPointerHits(const osgGA::GUIEventAdapter& event, osgViewer::Viewer* kernel, KtArray<RkGePoint>& points) {
    points.removeAll();
    osg::ref_ptr<osgUtil::LineSegmentIntersector> pick = makePointerPick(kernel, event);
    if (!pick) return false;
    if (!pick->containsIntersections()) return true;
    for (const osgUtil::LineSegmentIntersector::Intersection& hit : pick->getIntersections()) {
        const osg::Vec3f point = hit.getWorldIntersectPoint();
        points.append(RkGePoint(point.x(), point.y(), point.z()));
    }
    for (const osg::Node* node : pick->getFirstIntersection().nodePath)
        if (!isAuxiliaryName(node->getName())) return false;
    return true;
}

int countSelected() {
    HvDbObjectIdArray ids;
    hvedSSGet(ids);
    return ids.length();
}

void eraseSelected() {
    HvDbObjectIdArray ids;
    hvedSSGet(ids);
    cDeldDbGet(ids);
}

bool getModelExtents(RkDbExtents& extents) {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    if (ids.isEmpty()) return false;
    GloGetGroupIdRkExtendsBaseUI(ids, extents);
    return true;
}
