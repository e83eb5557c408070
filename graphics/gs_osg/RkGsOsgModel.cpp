/*
 * Keeps an OSG scene graph in step with the drawables of the database. onadd hangs an entity's
 * group under its layer's group and that under its block's group below the root, making the layer
 * and block groups when an entity first needs them. The DealEntArrRelation and
 * DealSingleEntRelation calls then move the entity group to its present layer through relateEntity
 * and redraw it through drawEntity when it has changed. add, modi and erase work without layers or
 * blocks and hang what a drawable draws straight under the root. Both ways share one world draw,
 * whose geometry frame must get its group and geode before a draw and be cleared after it.
 */
#include "graphics/gs_osg/RkGsOsgModel.h"

#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "database/RkGiSubEntityTraits.h"
#include "graphics/gs_osg/BoxMergingGeode.h"
#include "graphics/gs_osg/OsgNodeUserData.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/gs_osg/SceneGraphNames.h"
#include "graphics/handlers/PickSelection.h"
#include "graphics/handlers/SceneNodeUtils.h"

#include <osg/Material>

namespace {

using namespace scenegraph;

constexpr float kSelectionShininess = 20.0f;

osg::ref_ptr<osg::Group> namedGroup(const char* name) {
    osg::ref_ptr<osg::Group> group = new osg::Group();
    group->setName(name);
    return group;
}

// Null for a null drawable, for one without a node and for a node of another class, so callers
// need a single test.
RkGsOsgNode* osgNodeOf(const RkGiDrawable* drawable) {
    return drawable ? dynamic_cast<RkGsOsgNode*>(drawable->gsNode()) : nullptr;
}

// The state set of the layer's scribe group: the selection colour for front
// and back faces, winning over the materials below it.
void giveSelectionMaterial(osg::Group* scribe) {
    osg::ref_ptr<osg::Material> material = new osg::Material();
    material->setName(kDefaultMaterialName);
    // Channels of 0 to 255 become the 0 to 1 that OSG expects, so 51 would give 0.2.
    const osg::Vec4 colour(kWinkRed / 255.0f, kWinkGreen / 255.0f, kWinkBlue / 255.0f, 1.0f);
    material->setAmbient(osg::Material::FRONT_AND_BACK, colour);
    material->setDiffuse(osg::Material::FRONT_AND_BACK, colour);
    material->setSpecular(osg::Material::FRONT_AND_BACK, colour);
    material->setShininess(osg::Material::FRONT_AND_BACK, kSelectionShininess);
    // OVERRIDE holds against state sets further down unless these are marked PROTECTED.
    scribe->getOrCreateStateSet()->setAttributeAndModes(material,
                                                        osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
}

osg::ref_ptr<osg::Group> makeLayerGroup() {
    osg::ref_ptr<osg::Group> layer = namedGroup(kLayerGroup);
    osg::ref_ptr<osg::Group> scribe = namedGroup(kLayerScribe);
    giveSelectionMaterial(scribe);
    // The order counts: DealEntityLayerId finds the scribe group as child 0 and the entities group
    // as child 1.
    layer->addChild(scribe);
    layer->addChild(namedGroup(kLayerEntities));
    return layer;
}

// Takes the group out of every parent and drops its user data, so that no
// scene node stays reachable from it.
void detachGroup(osg::Node* group) {
    // Removal from the last parent may drop the last reference, and the group is still needed for
    // the user data below.
    osg::ref_ptr<osg::Node> keep = group;
    while (group->getNumParents() > 0) group->getParent(0)->removeChild(group);
    group->setUserData(nullptr);
}

// Takes a geode that received no drawable out of wherever the entity left it
// and forgets it.
void dropIfEmpty(osg::ref_ptr<osg::Geode>& geode) {
    if (!geode || geode->getNumDrawables() > 0) return;
    while (geode->getNumParents() > 0) geode->getParent(0)->removeChild(geode);
    geode = nullptr;
}

// Opens the object of `id` for reading as a T; null (and nothing left open)
// when it does not open or is no T.
template <typename T>
T* openForRead(const DbObjectId& id) {
    RkDbObject* object = nullptr;
    const int status = hvdbOpenObjectById(object, id, 0);
    T* record = status == 0 ? T::cast(object) : nullptr;
    // An object that opened but has the wrong class is closed here, because the caller sees only
    // null. A record that is returned must be closed by the caller.
    if (!record && object) object->close();
    return record;
}

// Draws the drawable with the traits' current entity being the drawable
// itself while it draws, and none afterwards. The drawable base makes the
// entity current only once its own drawing is done, so a drawable that sets
// its material while it draws (the CTM mesh) would otherwise have the
// material of the entity drawn before applied, an entity that may have been
// deleted since (with the document that held it).
void drawAsCurrentEntity(RkGiDrawable* drawable, RkGiWorldDraw* draw) {
    auto* traits = RkGiNonEntityTraits::cast(draw->subEntityTraits());
    if (traits) traits->setupForEntity(RkDbEntity::cast(drawable));
    drawable->worldDraw(draw);
    if (traits) traits->setupForEntity(nullptr);
}

}  // namespace

RkGsOsgModel::RkGsOsgModel() : mWorldDraw(std::make_unique<RkVistacoreDraw>()) {}

// The members are still alive in the destructor body, so EndingMySelf can use the world draw.
RkGsOsgModel::~RkGsOsgModel() { EndingMySelf(); }

bool RkGsOsgModel::addSceneGraphRoot(RkGiDrawable*) { return false; }

bool RkGsOsgModel::eraseSceneGraphRoot(RkGiDrawable*) { return false; }

// Only the children go. The root group stays where its parent holds it and can be filled again;
// false means there was nothing to remove.
bool RkGsOsgModel::eraseSceneGraphRoot() {
    if (!mRoot || mRoot->getNumChildren() == 0) return false;
    mRoot->removeChildren(0, mRoot->getNumChildren());
    return true;
}

// The former root is emptied before it is replaced, so handing in the present root empties it too.
// Null leaves the model without a root, and add, modi and erase then answer false.
bool RkGsOsgModel::addSceneGraphRoot(osg::Group* root) {
    eraseSceneGraphRoot();
    mRoot = root;
    return true;
}

// The argument is not looked at: the present root is emptied whatever group is named, and the
// answer is true even when it had no children.
bool RkGsOsgModel::eraseSceneGraphRoot(osg::Group*) {
    eraseSceneGraphRoot();
    return true;
}

RkGiWorldDraw* RkGsOsgModel::GiWorldDraw() { return mWorldDraw.get(); }

bool RkGsOsgModel::StartingMySelf() { return true; }

// May run more than once, as the destructor calls it again after an explicit call.
bool RkGsOsgModel::EndingMySelf() {
    eraseSceneGraphRoot();
    RkVistacoreGeometry* frame = mWorldDraw->geometryFrame();
    frame->applyEntityMaterial(nullptr);
    frame->clearEntityState();
    return true;
}

// Reuses the drawable's node or makes one. The drawable must not be null, since a missing node
// leads straight to calls on it.
RkGsOsgNode* RkGsOsgModel::nodeFor(RkGiDrawable* drawable) {
    if (RkGsOsgNode* node = osgNodeOf(drawable)) return node;
    auto* node = new RkGsOsgNode();
    node->attachDrawable(drawable);
    drawable->setGsNode(node);
    // A drawable without database keeps no node: this model must not leak it.
    if (drawable->gsNode() != node) {
        delete node;
        return nullptr;
    }
    return node;
}

// Gives an entity a bare node without any group; the groups come from onadd or add. False for
// anything but an entity and when a node exists already.
bool RkGsOsgModel::createGsNode(RkGiDrawable* drawable) {
    if (!RkDbEntity::cast(drawable) || drawable->gsNode()) return false;
    return nodeFor(drawable) != nullptr;
}

// True only for an entity that ended up in a layer group with a parent. A block or layer record
// merely gets its node and answers false, so the two Deal functions below ignore the answer and
// look for the node again.
bool RkGsOsgModel::onadd(RkGiDrawable* drawable) {
    const bool isBlock = HvDbBlockTableRecord::cast(drawable) != nullptr;
    const bool isLayer = HvDbLayerTableRecord::cast(drawable) != nullptr;
    RkDbEntity* entity = RkDbEntity::cast(drawable);
    if (!isBlock && !isLayer && !entity) return false;
    RkGsOsgNode* node = nodeFor(drawable);
    if (!node || !entity) return false;

    // An entity handed in again leaves no second group naming its node behind.
    if (osg::Node* old = node->getOsgNode()) detachGroup(old);
    osg::ref_ptr<osg::Group> entityGroup = new osg::Group();
    // The draw group must be child 0, as relateEntity finds it by that index.
    entityGroup->addChild(namedGroup(kDrawGroup));
    node->setOsgNode(entityGroup);
    osg::ref_ptr<osg::Group> layerGroup;
    if (!DealEntityLayerId(entityGroup, layerGroup, entity->layerId())) {
        node->setOsgNode(nullptr);
        return false;
    }
    // DealEntityLayerId also answers true when the layer got no node, and then there is no group
    // to hang under a block.
    if (!layerGroup) return false;
    if (layerGroup->getNumParents() > 0) return true;
    if (DealEntityOwerId(layerGroup, entity->ownerId())) return true;
    node->setOsgNode(nullptr);
    return false;
}

// Puts the entity group under the layer's group and hands that group back in layerGroup. False
// when the layer does not open or lacks one of its two subgroups; true with layerGroup unset when
// the layer has no node.
bool RkGsOsgModel::DealEntityLayerId(osg::Group* entityGroup, osg::ref_ptr<osg::Group>& layerGroup,
                                     const DbObjectId& layerId) {
    HvDbLayerTableRecord* layer = openForRead<HvDbLayerTableRecord>(layerId);
    if (!layer) return false;
    if (!osgNodeOf(layer)) onadd(layer);
    RkGsOsgNode* node = osgNodeOf(layer);
    if (!node) {
        layer->close();
        return true;
    }
    layerGroup = node->getOsgGroup();
    if (!layerGroup) {
        layerGroup = makeLayerGroup();
        node->setOsgNode(layerGroup);
    }
    osg::Group* entities = childGroupAt(layerGroup, 1);
    osg::Group* scribe = childGroupAt(layerGroup, 0);
    if (!entities || !scribe) {
        layer->close();
        return false;
    }
    osg::ref_ptr<osg::Group> keep = entityGroup;
    // A copy, because removeChild and addChild change the group's own parent list during the loop.
    const osg::Node::ParentList parents = entityGroup->getParents();
    for (osg::Group* parent : parents) {
        osg::Group* target = nullptr;
        // The group keeps its role when the layer changes: from the old layer's scribe group it
        // moves to the new layer's scribe group, so a selected entity stays in the selection
        // colour. Parents already in the right layer, or with other names, are left alone.
        if (parent->getName() == kLayerEntities && parent != entities) target = entities;
        if (parent->getName() == kLayerScribe && parent != scribe) target = scribe;
        if (!target) continue;
        parent->removeChild(entityGroup);
        target->addChild(entityGroup);
    }
    // The copy still shows the state before the loop, so only a group that hung nowhere is added
    // here, and a moved one is not added twice.
    if (parents.empty()) entities->addChild(entityGroup);
    layer->close();
    return true;
}

// Hangs the layer group under the group of the owning block, which is made on first use and needs
// a root. False without a layer group, an owner that opens as a block record, or a block group.
bool RkGsOsgModel::DealEntityOwerId(osg::Group* layerGroup, const DbObjectId& ownerId) {
    if (!layerGroup) return false;
    HvDbBlockTableRecord* owner = openForRead<HvDbBlockTableRecord>(ownerId);
    if (!owner) return false;
    if (!osgNodeOf(owner)) onadd(owner);
    RkGsOsgNode* node = osgNodeOf(owner);
    osg::Group* blockGroup = node ? node->getOsgGroup() : nullptr;
    if (node && !blockGroup && mRoot) {
        osg::ref_ptr<osg::Group> made = namedGroup(kBlockGroup);
        node->setOsgNode(made);
        mRoot->addChild(made);
        blockGroup = made.get();
    }
    if (!blockGroup) {
        owner->close();
        return false;
    }
    // A layer group that already has a parent stays there, so it is never hung a second time.
    if (layerGroup->getNumParents() == 0) blockGroup->addChild(layerGroup);
    owner->close();
    return true;
}

// Draws into drawGroup with a fresh geode. The frame must have group, geode, context and material
// before the entity draws, and is cleared straight afterwards so that the next draw starts without
// this entity's state.
void RkGsOsgModel::drawEntity(RkDbEntity* entity, osg::Group* drawGroup) {
    // What is drawn now may bring materials of its own: the next update of
    // the node clears them.
    if (RkGsOsgNode* node = osgNodeOf(entity)) node->forgetDrawnLook();
    RkVistacoreGeometry* frame = mWorldDraw->geometryFrame();
    mCurrentGeode = new BoxMergingGeode();
    frame->setEntityGroup(drawGroup);
    frame->setCurrentGeode(mCurrentGeode);
    frame->setDrawContext(entity->GetDrawGraphBase());
    frame->isContextEntity(entity);
    // Bound before it draws, so that its solids find their material textures.
    frame->applyEntityMaterial(entity);
    drawAsCurrentEntity(entity, mWorldDraw.get());
    frame->clearEntityState();
    // Can be judged only after the draw. A geode with drawables stays in mCurrentGeode, where
    // DealSingleEntRelation picks it up.
    dropIfEmpty(mCurrentGeode);
}

// Brings the entity's group in line with its layer, erase state and, with redraw, its geometry.
// False when there is no draw group or the entity is erased, and the callers then leave the change
// flag as it is.
bool RkGsOsgModel::relateEntity(RkDbEntity* entity, bool redraw) {
    RkGsOsgNode* node = osgNodeOf(entity);
    osg::ref_ptr<osg::Group> entityGroup = node ? node->getOsgGroup() : nullptr;
    osg::ref_ptr<osg::Group> drawGroup = childGroupAt(entityGroup, 0);
    if (!drawGroup) return false;

    if (entity->isErase()) {
        detachGroup(drawGroup);
        // The entity group itself stays in its layer, but empty. Without child 0 later calls
        // answer false until onadd builds a new group.
        entityGroup->removeChildren(0, entityGroup->getNumChildren());
        return false;
    }
    osg::ref_ptr<osg::Group> layerGroup;
    // The layer may be new to the scene, its group just made and without a parent, so it is hung
    // under the block here as in onadd. A failure does not stop the redraw.
    if (DealEntityLayerId(entityGroup, layerGroup, entity->layerId()) && layerGroup &&
        layerGroup->getNumParents() == 0)
        DealEntityOwerId(layerGroup, entity->ownerId());
    if (redraw) drawEntity(entity, drawGroup);
    osg::ref_ptr<OsgNodeUserData> data = dynamic_cast<OsgNodeUserData*>(entityGroup->getUserData());
    if (!data) data = new OsgNodeUserData(node);
    data->setRelObj(entityGroup, entity);
    return true;
}

bool RkGsOsgModel::DealEntArrRelation(KtArray<RkDbEntity*>& entities) {
    if (entities.isEmpty()) return false;
    for (int32_t i = 0; i < entities.length(); ++i) {
        RkDbEntity* entity = entities[i];
        if (!entity) continue;
        const bool redraw = entity->IsChangeAttribute() != 0;
        // The flag is cleared only after a successful redraw, so an entity that could not be
        // related is still marked as changed.
        if (relateEntity(entity, redraw) && redraw) entity->ChangeAttribute(0);
    }
    entities.removeAll();
    return true;
}

// Goes by the change flag of the node, not of the entity as the list version does. The answer is
// the geode of the last redraw, which is this entity's own if its flag was set, and null if it
// drew nothing.
void* RkGsOsgModel::DealSingleEntRelation(RkDbEntity* entity) {
    RkGsOsgNode* node = osgNodeOf(entity);
    if (!node) return mCurrentGeode.get();
    const bool redraw = node->isAttributeChanged() != 0;
    if (!relateEntity(entity, redraw)) return nullptr;
    if (redraw) node->setAttributeChanged(0);
    return mCurrentGeode.get();
}

bool RkGsOsgModel::DealEntArrRelation(KtArray<RkDbObject*>& objects) {
    if (objects.isEmpty()) return false;
    // Closing an object last opened for writing queues it again, possibly into
    // this very list: only the objects handed in are taken.
    const int32_t count = objects.length();
    for (int32_t i = 0; i < count; ++i) {
        RkDbObject* object = objects[i];
        if (!object) continue;
        RkGsOsgNode* node = osgNodeOf(object);
        // The node is updated while its object is still open; the close below applies to every
        // object in the count, with or without a node.
        if (node && node->getOsgGroup()) node->updateOsgNode();
        object->close();
    }
    objects.removeAll();
    return true;
}

bool RkGsOsgModel::add(RkGiDrawable* drawable) {
    if (!mRoot || !drawable) return false;
    RkGsOsgNode* node = nodeFor(drawable);
    if (!node) return false;
    // The former group goes first, so that a drawable added again does not appear twice.
    if (osg::Node* old = node->getOsgNode()) detachGroup(old);
    node->setOsgNode(nullptr);

    RkVistacoreGeometry* frame = mWorldDraw->geometryFrame();
    osg::ref_ptr<osg::Group> group = new osg::Group();
    mCurrentGeode = new BoxMergingGeode();
    frame->setEntityGroup(group);
    frame->setCurrentGeode(mCurrentGeode);
    frame->applyEntityMaterial(RkDbEntity::cast(drawable));
    drawAsCurrentEntity(drawable, mWorldDraw.get());
    // Taken from the frame, before its state is cleared, so that the group it holds after the draw
    // is the one hung under the root.
    osg::ref_ptr<osg::Group> drawn = frame->entityGroup();
    frame->clearEntityState();

    // Must come before the count below, where an empty geode left in the group would pass for
    // something drawn.
    dropIfEmpty(mCurrentGeode);
    mCurrentGeode = nullptr;
    // Only the outline group left: the drawable drew nothing.
    bool drewSomething = false;
    // A group holding only the outline group gives false, while one that also holds a geode with a
    // drawable gives true.
    for (unsigned int i = 0; i < drawn->getNumChildren(); ++i)
        drewSomething = drewSomething || drawn->getChild(i)->getName() != kOutlineGroup;
    if (!drewSomething) return false;
    osg::ref_ptr<OsgNodeUserData> data = new OsgNodeUserData(node);
    mRoot->addChild(drawn);
    data->setRelObj(drawn, drawable);
    return true;
}

// The answer is that of add: false when the drawable now draws nothing, although its former group
// is already gone.
bool RkGsOsgModel::modi(RkGiDrawable* drawable) {
    if (!mRoot) return false;
    erase(drawable);
    return add(drawable);
}

bool RkGsOsgModel::erase(RkGiDrawable* drawable) {
    if (!mRoot) return false;
    RkGsOsgNode* node = osgNodeOf(drawable);
    if (!node) return true;
    // The group's user data was made with this node, so it is dropped before the node is deleted.
    if (osg::Node* group = node->getOsgNode()) detachGroup(group);
    delete node;
    drawable->setGsNode(nullptr);
    return true;
}

// Puts a copy of the other model's root in the place of this one's. Answers true in every case,
// also when the other model is of another class or this root has no parent and nothing is changed.
bool RkGsOsgModel::changeContextByGsModel(RkGsModel* model) {
    auto* other = dynamic_cast<RkGsOsgModel*>(model);
    if (!other || !mRoot || mRoot->getNumParents() == 0) return true;
    osg::ref_ptr<osg::Group> parent = mRoot->getParent(0);
    parent->removeChild(mRoot);
    osg::Group* source = other->GetGsModelRoot();
    // The flag copies the root and its user data, but not its children: both roots share the same
    // child groups, which thereby gain a second parent. A source without a root leaves this model
    // without one.
    mRoot = source ? osg::clone(source, osg::CopyOp(osg::CopyOp::DEEP_COPY_USERDATA)) : nullptr;
    if (mRoot) parent->addChild(mRoot);
    return true;
}
