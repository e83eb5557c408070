/*
 * Selects and deselects scene nodes, keeping node colour, entity flag and document sets in step.
 * The public functions are thin wrappers: restoreNodeColorAs and highlightNodeAs do the work, with
 * Sweep and Reselect choosing the variant. Both go from the node through its user data to the
 * entity, read its layer, then change the flag, the sets and finally the paint. Whether a node
 * already counts as selected is judged by its material colour against the entity's colour, not by
 * the sets.
 */
#include "graphics/handlers/PickSelection.h"

#include "database/HvApInterface.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "graphics/gs_osg/OsgNodeUserData.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/SceneGraphNames.h"
#include "graphics/handlers/SceneNodeUtils.h"

#include <osg/Node>

namespace {

// What the entity's layer says about its colour: the colour the entity shows
// (the layer's for colour index 256) and whether the layer is locked.
struct LayerLook {
    HvDbCmColor colour;
    bool locked = false;
};

LayerLook lookOfEntity(const RkDbEntity* entity) {
    LayerLook look;
    look.colour = entity->color();
    // Without a layer the entity's own colour stands and nothing is locked.
    if (entity->layerId().isNull()) return look;
    RkDbObject* object = nullptr;
    int status = hvdbOpenObjectById(object, entity->layerId(), 0);
    if (!object) return look;
    if (status == 0) {
        if (HvDbLayerTableRecord* layer = HvDbLayerTableRecord::cast(object)) {
            look.locked = layer->isLocked();
            if (entity->colorIndex() == scenegraph::kByLayer) look.colour = layer->color();
        }
    }
    // Outside the status test because a failed open can still hand back an object, which has to be
    // closed too.
    object->close();
    return look;
}

OsgNodeUserData* userDataOf(const osg::Node* node) {
    // Null both for a node without user data and for user data of another type.
    return node ? dynamic_cast<OsgNodeUserData*>(const_cast<osg::Referenced*>(node->getUserData())) : nullptr;
}

// Whether painting a node first clears its subgraph of foreign materials.
enum class Sweep {
    kForeignMaterials,  // as every paint does
    kNone,              // the subgraph was cleared since it last changed
};

void paint(osg::Node* node, const HvDbCmColor& colour, osg::StateAttribute::GLModeValue value, Sweep sweep) {
    if (sweep == Sweep::kNone)
        paintNodeMaterialColor(node, colour.red(), colour.green(), colour.blue(), value);
    else
        setNodeMaterialColor(node, colour.red(), colour.green(), colour.blue(), value);
}

}  // namespace

int hvdbOpenObjectById(RkDbObject*& out, DbObjectId id, int mode) {
    // Cleared first, so that callers can test the pointer as well as the status.
    out = nullptr;
    return hvdbOpenRkDbObject(out, id, mode, false);
}

int hvdbOpenEntityById(RkDbEntity*& out, DbObjectId id, int mode) {
    RkDbObject* object = nullptr;
    int status = hvdbOpenRkDbEntity(object, id, mode, false);
    out = RkDbEntity::cast(object);
    return status;
}

RkDbEntity* entityOfNode(const osg::Node* node) {
    OsgNodeUserData* data = userDataOf(node);
    RkGsOsgNode* gsNode = data ? data->GetRkGsOsgNode() : nullptr;
    return gsNode ? RkDbEntity::cast(gsNode->getDrawable()) : nullptr;
}

bool blendHighlightColor(HvDbCmColor& out, const HvDbCmColor& node, const HvDbCmColor& highlight) {
    auto channel = [](uint8_t c, uint8_t h) {
        // k runs from 0 to 25. Node 51 under highlight 200 gives k = 5 and 195; node 200 over
        // highlight 100 gives k = 19.6 and 119 after truncation. In the first case k stays below
        // c, so h - k cannot go negative.
        const double k = c / 255.0 * 10 * 2.5;
        return static_cast<uint8_t>(c < h ? h - k : h + k);
    };
    out.SetRGB(channel(node.red(), highlight.red()), channel(node.green(), highlight.green()),
               channel(node.blue(), highlight.blue()));
    return true;
}

namespace {

bool restoreNodeColorAs(osg::Node* node, Sweep sweep) {
    RkDbEntity* entity = entityOfNode(node);
    if (!entity) return false;
    const HvDbCmColor colour = lookOfEntity(entity).colour;
    // Not null here: entityOfNode has just reached the entity through the same user data.
    OsgNodeUserData* data = userDataOf(node);
    data->SetObjState(0);
    data->updateDbEntity();
    HvRxIdSet* selection = GetCurrentSelectionSet();
    // The paint comes last, so a missing set answers false with the flag already cleared and the
    // node's colour unchanged.
    if (!selection) return false;
    selection->erase(entity->objectId());
    HvRxIdSet* unselection = GetCurrentUnSelectionSet();
    if (!unselection) return false;
    unselection->emplace(entity->objectId(), entity->database());
    paint(node, colour, osg::StateAttribute::ON, sweep);
    return true;
}

// How a node that already looks selected is painted again.
enum class Reselect {
    kBlendAgain,     // the blend of its current colour, ON (a click)
    kFromOwnColour,  // the blend of the entity's own colour, OVERRIDE (a box)
};

bool highlightNodeAs(osg::Node* node, int red, int green, int blue, bool toggle, Reselect reselect, Sweep sweep) {
    if (!node) return false;
    const HvDbCmColor highlight(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
    HvDbCmColor current;
    if (node->getUserData()) {
        RkDbEntity* entity = entityOfNode(node);
        if (!entity) return false;
        const LayerLook look = lookOfEntity(entity);
        // Refused before anything is changed, so a locked entity keeps its colour, flag and set
        // entries, even when toggling.
        if (look.locked) return false;
        const bool hasMaterial = getNodeMaterialColor(node, current);
        // A material colour other than the entity's means the node looks selected. A node without
        // a material counts as not selected and goes on to the full selection below.
        if (hasMaterial && current != look.colour) {
            if (toggle) return restoreNodeColorAs(node, sweep);
            HvDbCmColor blend;
            // Repainting leaves the flag and the sets alone. Own channel 51 under highlight 200
            // shows 195 when selected. Blending that again gives 180, so repeated clicks drift,
            // while the box starts from 51 each time and stays at 195.
            if (reselect == Reselect::kFromOwnColour) {
                blendHighlightColor(blend, look.colour, highlight);
                paint(node, blend, osg::StateAttribute::OVERRIDE, sweep);
                return true;
            }
            blendHighlightColor(blend, current, highlight);
            paint(node, blend, osg::StateAttribute::ON, sweep);
            return true;
        }
        OsgNodeUserData* data = userDataOf(node);
        data->SetObjState(1);
        data->updateDbEntity();
        HvRxIdSet* selection = GetCurrentSelectionSet();
        if (!selection) return false;
        selection->try_emplace(entity->objectId(), entity->database());
        HvRxIdSet* unselection = GetCurrentUnSelectionSet();
        if (!unselection) return false;
        unselection->erase(entity->objectId());
    }
    // Reached by a newly selected node and by one without user data. The latter has skipped the
    // entity, the flag and the sets, and its current colour is still the default-constructed one.
    HvDbCmColor blend;
    blendHighlightColor(blend, current, highlight);
    paint(node, blend, osg::StateAttribute::OVERRIDE, sweep);
    return true;
}

}  // namespace

bool restoreNodeColor(osg::Node* node) { return restoreNodeColorAs(node, Sweep::kForeignMaterials); }

bool restoreSweptNodeColor(osg::Node* node) { return restoreNodeColorAs(node, Sweep::kNone); }

bool highlightNode(osg::Node* node, int red, int green, int blue, bool toggle) {
    return highlightNodeAs(node, red, green, blue, toggle, Reselect::kBlendAgain, Sweep::kForeignMaterials);
}

bool highlightSweptNode(osg::Node* node, int red, int green, int blue, bool toggle) {
    return highlightNodeAs(node, red, green, blue, toggle, Reselect::kBlendAgain, Sweep::kNone);
}

bool highlightNodeInBox(osg::Node* node, int red, int green, int blue) {
    // Toggle is false, so a box never deselects what it meets.
    return highlightNodeAs(node, red, green, blue, false, Reselect::kFromOwnColour, Sweep::kForeignMaterials);
}
