#pragma once

#include "database/DbObjectId.h"
#include "database/RkGsModel.h"
#include "graphics/VistacoreExport.h"

#include <osg/Geode>
#include <osg/Group>

#include <memory>

class RkGsOsgNode;
class RkVistacoreDraw;

// The scene side of one drawing database: one scene node per drawable, and a
// fixed hierarchy of groups under a root that a graphics view hands in:
//
//   root
//   └ "BlockRd"            one per block record that owns entities
//     └ "layerRd"          one per layer record
//       ├ "layerRdscribe"  second parent of selected entity groups; selection material
//       └ "layerSecondGroup"
//         └ entity group   carries the entity's OsgNodeUserData
//           └ "Entitydeletegate"  what the entity draws
//
// The database drives it through onadd and DealEntArrRelation (the hand-over
// road) or through add, modi and erase (a flat road whose entity groups hang
// straight under the root). The model takes no lock: callers hold the
// document's lock while rendering threads may run.
class VISTACORE_API RkGsOsgModel : public RkGsModel {
public:
    RkGsOsgModel();
    // Empties the root and deletes the world-draw context; the drawables keep
    // (and later delete) their scene nodes.
    ~RkGsOsgModel() override;
    RkGsOsgModel(const RkGsOsgModel&) = delete;
    RkGsOsgModel& operator=(const RkGsOsgModel&) = delete;

    // Does nothing; false.
    bool addSceneGraphRoot(RkGiDrawable* drawable) override;
    // Removes every child of the root; false without a root or children.
    bool eraseSceneGraphRoot() override;
    // Does nothing; false.
    bool eraseSceneGraphRoot(RkGiDrawable* drawable) override;
    // The flat road: gives the drawable a scene node (its own when it has
    // one), has it draw into a fresh group and hangs that group under the
    // root. False without a root, or when the drawable drew nothing (it keeps
    // a node without a group).
    bool add(RkGiDrawable* drawable) override;
    // erase, then add.
    bool modi(RkGiDrawable* drawable) override;
    // Takes the drawable's group out of the scene (from every parent, with its
    // user data), deletes the scene node and makes the drawable forget it.
    // False without a root; true for a drawable without a node.
    bool erase(RkGiDrawable* drawable) override;
    // Gives a block record, layer record or entity a scene node when it has
    // none; an entity also gets a new entity group (in place of one it had)
    // under its layer's and owner's groups. True when the entity group is placed.
    bool onadd(RkGiDrawable* drawable) override;
    // Brings the group of each layer record in step with it and closes every
    // object; empties the list. False for an empty list.
    bool DealEntArrRelation(KtArray<RkDbObject*>& objects) override;
    // For each entity with an entity group: an erased one keeps an empty
    // group; another is moved to its layer's groups, redrawn when its change
    // flag is set, and linked to its node. Empties the list; false for an
    // empty list.
    bool DealEntArrRelation(KtArray<RkDbEntity*>& entities) override;
    // With another model of this kind and a root that has a parent: the root
    // is replaced there by a copy of the other's root that shares its
    // children. True in every case.
    bool changeContextByGsModel(RkGsModel* model) override;
    RkGiWorldDraw* GiWorldDraw() override;
    // Does nothing; true.
    bool StartingMySelf() override;
    // Empties the root and unbinds the world geometry's entity; true.
    bool EndingMySelf() override;
    // The per-entity step of DealEntArrRelation for one entity, redrawn when
    // its node's change flag is set. Answers the geode drawn last (also for
    // null or an entity without node); null for an erased entity or one
    // without its groups.
    void* DealSingleEntRelation(RkDbEntity* entity) override;
    // A scene node without group for an entity that has none; false otherwise.
    bool createGsNode(RkGiDrawable* drawable) override;

    // Empties the present root, then makes the group (null too) the root; true.
    bool addSceneGraphRoot(osg::Group* root);
    // Empties the root whatever the argument; true.
    bool eraseSceneGraphRoot(osg::Group* root);
    // The root, or null.
    osg::Group* GetGsModelRoot() const { return mRoot.get(); }
    // Hangs a layer group without parent under the "BlockRd" group of its
    // owner (made, under the root, when missing). False for a null layer
    // group, an owner that does not open, has no node, or needs a new block
    // group while there is no root.
    bool DealEntityOwerId(osg::Group* layerGroup, const DbObjectId& ownerId);
    // Places the entity group in the "layerRd" group of the layer (made when
    // missing) and hands that group out, moving it away from another layer's
    // groups. False when the layer does not open or its groups are broken;
    // true without a layer group when the layer gets no node.
    bool DealEntityLayerId(osg::Group* entityGroup, osg::ref_ptr<osg::Group>& layerGroup, const DbObjectId& layerId);

private:
    // The step of DealEntArrRelation for one entity; `redraw` says whether
    // its drawing must be rebuilt. Answers false when the entity was skipped
    // or is erased.
    bool relateEntity(RkDbEntity* entity, bool redraw);
    // Has the entity draw itself into its draw group.
    void drawEntity(RkDbEntity* entity, osg::Group* drawGroup);
    // The drawable's scene node, made and given to it when it has none.
    RkGsOsgNode* nodeFor(RkGiDrawable* drawable);

    osg::ref_ptr<osg::Group> mRoot;
    // The geode that the entity drawn last filled (null when it stayed empty).
    osg::ref_ptr<osg::Geode> mCurrentGeode;
    std::unique_ptr<RkVistacoreDraw> mWorldDraw;
};
