#pragma once

#include "database/MurovantexExport.h"
#include "runtime/KtArray.h"

class RkGiDrawable;
class RkGiWorldDraw;
class RkDbObject;
class RkDbEntity;

// The graphics model of one view of a database: the scene nodes of its
// drawables. Implemented by the graphics library; deleted through its class
// factory.
class MUROVANTEX_API RkGsModel {
public:
    virtual ~RkGsModel() = default;
    // Does nothing and answers false.
    virtual bool addSceneGraphRoot(RkGiDrawable* drawable) = 0;
    // Removes the model's scene root.
    virtual bool eraseSceneGraphRoot() = 0;
    // Removes the scene root of one drawable.
    virtual bool eraseSceneGraphRoot(RkGiDrawable* drawable) = 0;
    // Creates the drawable's scene node and has the drawable draw itself into it.
    virtual bool add(RkGiDrawable* drawable) = 0;
    // erase, then add of the same drawable.
    virtual bool modi(RkGiDrawable* drawable) = 0;
    // Detaches and deletes the drawable's scene node and clears its graphics node.
    virtual bool erase(RkGiDrawable* drawable) = 0;
    // Gives a block record, layer record or entity a scene node when it has
    // none (an entity's node goes under its layer's and owner's groups).
    virtual bool onadd(RkGiDrawable* drawable) = 0;
    // Updates the scene node of each object and closes it, then empties the array.
    virtual bool DealEntArrRelation(KtArray<RkDbObject*>& objects) = 0;
    // Redraws or re-links the scene node of each entity, then empties the array.
    virtual bool DealEntArrRelation(KtArray<RkDbEntity*>& entities) = 0;
    // Takes over the context of another model.
    virtual bool changeContextByGsModel(RkGsModel* model) = 0;
    // The model's world draw.
    virtual RkGiWorldDraw* GiWorldDraw() = 0;
    // Answers true and does nothing.
    virtual bool StartingMySelf() = 0;
    // Removes the whole scene root and clears the world draw's current node.
    virtual bool EndingMySelf() = 0;
    // Updates the scene node of one entity.
    virtual void* DealSingleEntRelation(RkDbEntity* entity) = 0;
    // Creates the scene node of a drawable.
    virtual bool createGsNode(RkGiDrawable* drawable) = 0;
};
