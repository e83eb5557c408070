#include "graphics/gs_osg/RkGsOsgNode.h"

#include "database/HvApInterface.h"
#include "database/HvDbEntity.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "database/RkEntityGraphInfo.h"
#include "geometry/RkGeMatrix.h"
#include "graphics/gs_osg/OsgNodeUserData.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "graphics/gs_osg/SceneGraphNames.h"
#include "graphics/handlers/GeometryNumsVisitor.h"
#include "graphics/handlers/InfoVisitor.h"
#include "graphics/handlers/PickSelection.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "graphics/handlers/SharedStateSets.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <algorithm>
#include <cwctype>

namespace {

using namespace scenegraph;

// The outline group among the first two children of `group`: the first when
// it is named "OutLineGp", else the second when it is.
osg::Group* outlineAmong(osg::Group* group) {
    osg::Group* first = childGroupAt(group, 0);
    if (first && first->getName() == kOutlineGroup) return first;
    osg::Group* second = childGroupAt(group, 1);
    return second && second->getName() == kOutlineGroup ? second : nullptr;
}

// The outline group of an entity group: in its draw group, or, when the draw
// group holds only the entity transform, in that transform.
osg::Group* outlineGroupOf(osg::Group* entityGroup) {
    osg::Group* draw = childGroupAt(entityGroup, 0);
    if (!draw) return nullptr;
    if (draw->getNumChildren() >= 2) return outlineAmong(draw);
    osg::Group* transform = childGroupAt(draw, 0);
    if (!transform || transform->getName() != kEntityTransform) return nullptr;
    return outlineAmong(transform);
}

// Whether a layer's scene node has its groups in place.
bool layerHasGroups(const HvDbLayerTableRecord* layer) {
    auto* node = dynamic_cast<RkGsOsgNode*>(layer->gsNode());
    osg::Group* group = node ? node->getOsgGroup() : nullptr;
    return group && group->getNumChildren() > 0 && group->getChild(0)->asGroup();
}

// Whether the name ends in ".3ds", in any case.
bool names3dsFile(const std::wstring& name) {
    std::wstring extension = name.size() >= 4 ? name.substr(name.size() - 4) : std::wstring();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return extension == L".3ds";
}

bool isLightEntity(const RkDbEntity* entity) {
    HvRxClass* record = entity->isA();
    return record && std::wstring(record->name()) == L"HvSpLight";
}

// Records the id in `into` and takes it out of `outOf`.
void moveBetweenSets(const RkDbEntity* entity, HvRxIdSet& into, HvRxIdSet& outOf) {
    into.try_emplace(entity->objectId(), entity->database());
    outOf.erase(entity->objectId());
}

}  // namespace

RkGsOsgNode::RkGsOsgNode() : mInfoVisitor(std::make_unique<InfoVisitor>()) {}

RkGsOsgNode::~RkGsOsgNode() {
    osg::ref_ptr<osg::Node> group;
    if (!mOsgNode.lock(group)) return;
    auto* data = dynamic_cast<OsgNodeUserData*>(group->getUserData());
    if (data && data->GetRkGsOsgNode() == this) {
        data->clearNode();
        group->setUserData(nullptr);
    }
}

osg::Group* RkGsOsgNode::getOsgGroup() const {
    osg::Node* node = getOsgNode();
    return node ? node->asGroup() : nullptr;
}

bool RkGsOsgNode::computeBounds(RkDbExtents& extents) {
    osg::Node* node = getOsgNode();
    if (!node) return false;
    GeometryNumsVisitor counter;
    node->accept(counter);
    if (counter.count() == 0) return false;
    osg::ComputeBoundsVisitor bounds(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    node->accept(bounds);
    const osg::BoundingBox& box = bounds.getBoundingBox();
    extents.set(RkGePoint(box.xMin(), box.yMin(), box.zMin()), RkGePoint(box.xMax(), box.yMax(), box.zMax()));
    return extents.isValidExtends();
}

bool RkGsOsgNode::blink() {
    osg::Node* node = getOsgNode();
    if (!node) return false;
    applyWinkColor(node, true, mColor.red(), mColor.green(), mColor.blue());
    return true;
}

int RkGsOsgNode::setAttributeChanged(int flag) {
    mAttributeChanged = flag;
    return 0;
}

bool RkGsOsgNode::applyNodeColor() {
    osg::Node* node = getOsgNode();
    if (!node) return false;
    setNodeMaterialColor(node, mColor.red(), mColor.green(), mColor.blue(), osg::StateAttribute::ON);
    return true;
}

bool RkGsOsgNode::getModelFileName(std::wstring& name) const {
    osg::Group* draw = childGroupAt(getOsgNode(), 0);
    osg::Group* model = childGroupAt(draw, 0);
    if (!model) return false;
    name = platform::utf8ToWide(model->getName());
    if (names3dsFile(name)) return true;
    // The model a 3DS shape drew stands beside the entity's geode in the
    // draw group, or in the entity transform there.
    osg::Group* transform = childGroupAt(draw, 0);
    for (osg::Group* holder : {draw, transform && transform->getName() == kEntityTransform ? transform : nullptr}) {
        for (unsigned int i = 0; holder && i < holder->getNumChildren(); ++i) {
            const std::wstring childName = platform::utf8ToWide(holder->getChild(i)->getName());
            if (holder->getChild(i)->asGroup() && names3dsFile(childName)) {
                name = childName;
                return true;
            }
        }
    }
    return false;
}

void RkGsOsgNode::attachDrawable(RkGiDrawable* drawable) {
    if (drawable != mDrawable) forgetDrawnLook();
    mDrawable = drawable;
    const HvDbEntity* entity = HvDbEntity::cast(drawable);
    mInfoVisitor->setGraphInfo(entity ? entity->GetEntityGeoInfo() : nullptr);
}

bool RkGsOsgNode::getTriangleCorners(KtArray<RkGePoint>& corners) {
    osg::Node* node = getOsgNode();
    if (!node || !mInfoVisitor->graphInfo()) return false;
    corners.setLength(0);
    RkEntityGraphInfo mesh;
    InfoVisitor visitor;
    visitor.setGraphInfo(&mesh);
    visitor.setCollectNormals(false);
    visitor.setCollectTextures(false);
    node->accept(visitor);
    mesh.CreateMesh();
    mesh.GetMesh(corners);
    return true;
}

bool RkGsOsgNode::collectGraphInfo(RkEntityGraphInfo*& info, const wchar_t* imageFolder) {
    osg::Node* node = getOsgNode();
    RkEntityGraphInfo* data = mInfoVisitor->graphInfo();
    if (!node || !data) return false;
    InfoVisitor& visitor = *mInfoVisitor;
    visitor.resetCounts();
    visitor.setCollectNormals(true);
    visitor.setCollectGeometry(true);
    visitor.setCollectTextures(true);
    visitor.setCollectFeatureEdges(false);
    visitor.setImagePathPrefix(imageFolder ? imageFolder : L"");
    data->ClearNormals();
    data->ClearVerts();
    data->ClearTextCoords();
    data->ResetGeoNum(0);
    data->Release();
    node->accept(visitor);
    info = data;
    return true;
}

bool RkGsOsgNode::collectLineSegments(RkEntityGraphInfo& lines) {
    osg::Node* node = getOsgNode();
    if (!node) return false;
    InfoVisitor visitor;
    visitor.setGraphInfo(&lines);
    visitor.setCollectGeometry(false);
    visitor.setCollectNormals(false);
    visitor.setCollectTextures(false);
    visitor.setCollectLines(true);
    node->accept(visitor);
    return true;
}

RkEntityGraphInfo* RkGsOsgNode::getOutlineInfo(RkEntityGraphInfo*& info, bool rebuild) {
    osg::Node* node = getOsgNode();
    RkEntityGraphInfo* data = mInfoVisitor->graphInfo();
    if (rebuild && node && data) {
        InfoVisitor& visitor = *mInfoVisitor;
        visitor.resetCounts();
        visitor.setCollectFeatureEdges(true);
        visitor.setCollectGeometry(true);
        visitor.setCollectTextures(false);
        visitor.setCollectNormals(false);
        data->ClearVerts();
        data->ResetGeoNum(0);
        data->ClearOutLine();
        node->accept(visitor);
    }
    info = data;
    return data;
}

bool RkGsOsgNode::writeToFile(const wchar_t* path) const {
    osg::Node* node = getOsgNode();
    return node && path && writeSceneFile(*node, path);
}

void RkGsOsgNode::setTransform(const RkGeMatrix& matrix) {
    osg::Group* draw = childGroupAt(getOsgNode(), 0);
    if (!draw || draw->getNumChildren() == 0) return;
    if (auto* transform = dynamic_cast<osg::MatrixTransform*>(draw->getChild(0)))
        transform->setMatrix(osg::Matrixd(static_cast<const double*>(matrix)));
}

void RkGsOsgNode::resetTransform() { setTransform(RkGeMatrix()); }

void RkGsOsgNode::updateOsgNode() {
    osg::Group* group = getOsgGroup();
    if (!group) return;
    if (RkDbEntity* entity = RkDbEntity::cast(mDrawable)) {
        updateEntity(entity, group);
    } else if (HvDbLayerTableRecord* layer = HvDbLayerTableRecord::cast(mDrawable)) {
        updateLayer(layer, group);
    }
}

void RkGsOsgNode::setOsgNode(osg::Node* node) {
    if (node != mOsgNode.get()) forgetDrawnLook();
    mOsgNode = node;
}

void RkGsOsgNode::forgetDrawnLook() {
    mDrawn.valid = false;
    mDrawn.groupState = nullptr;
}

bool RkGsOsgNode::EntityLook::operator==(const EntityLook& other) const {
    return colour == other.colour && transparency == other.transparency && ownColour == other.ownColour &&
           ownTransparency == other.ownTransparency && layerReady == other.layerReady &&
           invisible == other.invisible && winks == other.winks && drawnOnTop == other.drawnOnTop &&
           outlineShown == other.outlineShown;
}

void RkGsOsgNode::updateEntity(RkDbEntity* entity, osg::Group* group) {
    HvRxIdSet* hidden = GetCurrentHideSet();
    HvRxIdSet* shown = GetCurrentUnHideSet();
    HvRxIdSet* winking = GetCurrentWinkSet();
    HvRxIdSet* steady = GetCurrentUnWinkSet();
    if (!hidden || !shown || !winking || !steady) return;

    const bool highlighted = entity->isHighlight() != 0;
    EntityLook look;
    look.winks = entity->isWink() != 0;
    look.invisible = entity->visibility() != KtDb::kVisible;
    look.colour = entity->color();
    look.transparency = entity->transparency();
    if (!entity->layerId().isNull()) {
        RkDbObject* object = nullptr;
        int status = hvdbOpenObjectById(object, entity->layerId(), 0);
        HvDbLayerTableRecord* layer = status == 0 ? HvDbLayerTableRecord::cast(object) : nullptr;
        if (layer) {
            // Colour and transparency are each the layer's only when their own value says "by layer".
            if (entity->colorIndex() == kByLayer) {
                look.colour = layer->color();
                look.ownColour = false;
            }
            if (entity->transparency() == kByLayer) {
                look.transparency = layer->trans();
                look.ownTransparency = false;
            }
            look.layerReady = layerHasGroups(layer);
        }
        if (object) object->close();
    }
    look.drawnOnTop = entity->IsRenderPre() != 0;
    const HvDbEntity* shape = HvDbEntity::cast(entity);
    if (shape) look.outlineShown = shape->IsShowOutLine() ? 1 : 0;
    osg::Group* outline = shape ? outlineGroupOf(group) : nullptr;
    const bool hasOutline = outline && outline->getNumChildren() > 0;
    // Whether the clearing walks into the group and into its outline (a node
    // of mask 0 is passed over).
    auto groupWalked = [&] { return group->getNodeMask() != 0; };
    auto outlineWalked = [&] { return hasOutline && outline->getNodeMask() != 0; };
    const bool light = isLightEntity(entity);
    const HvDbCmColor& colour = look.colour;

    // An entity to be shown has its group (a light: its shape) shown before
    // it is painted: the clearing passes over hidden nodes, and a model drawn
    // anew while hidden would otherwise keep its own materials on screen until
    // its next update.
    if (!look.invisible) {
        if (light)
            setLightShapeHidden(group, false);
        else
            setNodeHidden(group, false);
    }

    // Painting clears the group's subgraph of foreign materials (those a
    // loaded model brings) first. When the last update left the subgraph
    // cleared and nothing has been drawn into it or changed its look since,
    // there is none to find: a change of the highlight alone paints without
    // walking the subgraph again.
    const bool groupWalkedBefore = groupWalked();
    const bool outlineWalkedBefore = outlineWalked();
    const bool swept = mDrawn.valid && mDrawn.look == look && mDrawn.groupState == group->getStateSet() &&
                       mDrawn.groupWalked == groupWalkedBefore && mDrawn.outlineWalked == outlineWalkedBefore;

    if (look.ownColour) {
        if (swept)
            paintNodeMaterialColor(group, colour.red(), colour.green(), colour.blue(), osg::StateAttribute::ON);
        else
            setNodeMaterialColor(group, colour.red(), colour.green(), colour.blue(), osg::StateAttribute::ON);
    }
    mColor = colour;
    if (look.layerReady) {
        if (highlighted) {
            if (swept)
                highlightSweptNode(group, kWinkRed, kWinkGreen, kWinkBlue, false);
            else
                highlightNode(group, kWinkRed, kWinkGreen, kWinkBlue, false);
        } else if (swept) {
            restoreSweptNodeColor(group);
        } else {
            restoreNodeColor(group);
        }
    }
    if (light)
        setLightShapeHidden(group, look.invisible);
    else
        setNodeHidden(group, look.invisible);
    if (look.invisible)
        moveBetweenSets(entity, *hidden, *shown);
    else
        moveBetweenSets(entity, *shown, *hidden);
    if (look.ownTransparency) setNodeTransparency(group, look.transparency, osg::StateAttribute::ON);
    applyWinkColor(group, look.winks, colour.red(), colour.green(), colour.blue());
    if (look.winks)
        moveBetweenSets(entity, *winking, *steady);
    else
        moveBetweenSets(entity, *steady, *winking);
    if (look.drawnOnTop)
        setDrawOnTop(group);
    else
        removeDrawOnTop(group);
    // Entities that look alike share one state set; a later change to one of
    // them copies it first.
    shareStateSet(*group);

    if (hasOutline) setNodeHidden(outline, !shape->IsShowOutLine());

    // The subgraph counts as cleared when this update cleared it (its first
    // paint, of the entity's own colour, does) or found it so, with the group
    // and its outline walked as the clearing walked them. A winking entity's
    // paints depend on the colour shown, a light's shape is hidden below the
    // group: those are always updated in full.
    const bool winkColoured = colour.red() == kWinkRed && colour.green() == kWinkGreen && colour.blue() == kWinkBlue;
    mDrawn.valid = (swept || look.ownColour) && !light && !look.winks && !winkColoured &&
                   groupWalked() == groupWalkedBefore && outlineWalked() == outlineWalkedBefore &&
                   isSharedStateSet(group->getStateSet());
    mDrawn.look = look;
    mDrawn.groupWalked = groupWalked();
    mDrawn.outlineWalked = outlineWalked();
    mDrawn.groupState = mDrawn.valid ? group->getStateSet() : nullptr;
}

void RkGsOsgNode::updateLayer(const HvDbLayerTableRecord* layer, osg::Group* group) {
    setNodeTransparency(childGroupAt(group, 1), layer->trans(), osg::StateAttribute::ON);
    setNodeHidden(group, layer->isOff());
    const HvDbCmColor colour = layer->color();
    setNodeMaterialColor(childGroupAt(group, 1), colour.red(), colour.green(), colour.blue(), osg::StateAttribute::ON);
    switchNodeLight0(group, layer->isWink());
}

void RkGsOsgNode::updateDbEntity() {
    RkDbEntity* entity = RkDbEntity::cast(mDrawable);
    if (!entity) return;
    const bool highlighted = entity->isHighlight() != 0;
    if (mObjectState != 0 && !highlighted) {
        entity->highlight(0);
    } else if (mObjectState == 0 && highlighted) {
        entity->unhighlight(0);
    } else {
        return;
    }
    entity->modified(entity);
}

int RkGsOsgNode::getDrawnGeometry(int index, osg::Node*& node, osg::Geometry*& geometry) const {
    node = getOsgNode();
    geometry = nullptr;
    if (index == -1) return 1;
    osg::Group* draw = childGroupAt(node, 0);
    if (!draw) return 0;
    // The geode that the entity drew into comes first; "OutLineGp" stands beside it.
    osg::Geode* geode = draw->getNumChildren() > 0 ? draw->getChild(0)->asGeode() : nullptr;
    if (!geode) return 1;
    if (geode->getNumDrawables() == 0) return 0;
    if (index >= 0 && static_cast<unsigned int>(index) < geode->getNumDrawables())
        geometry = geode->getDrawable(static_cast<unsigned int>(index))->asGeometry();
    return 1;
}
