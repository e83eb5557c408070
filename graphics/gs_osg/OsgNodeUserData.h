#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Referenced>

class RkGiDrawable;
class RkGsOsgNode;

namespace osg {
class Node;
}

// The user data of an entity's scene group: leads from a picked OpenSceneGraph
// node to the graphics node of its drawable. The group that carries it holds
// the reference; the graphics node is not owned, and a graphics node that
// goes away unlinks itself (clearNode).
class VISTACORE_API OsgNodeUserData : public osg::Referenced {
public:
    explicit OsgNodeUserData(RkGsOsgNode* node) : mNode(node) {}
    OsgNodeUserData(const OsgNodeUserData& other) : osg::Referenced(), mNode(other.mNode) {}
    OsgNodeUserData& operator=(const OsgNodeUserData& other) {
        mNode = other.mNode;
        return *this;
    }

    // Links group, drawable and graphics node: becomes the group's user data,
    // gives the drawable the graphics node, attaches the drawable to it, makes
    // the group its scene node and brings the group in step with the drawable.
    // Nothing without a graphics node.
    void setRelObj(osg::Node* group, RkGiDrawable* drawable);
    // The graphics node, or null.
    RkGsOsgNode* GetRkGsOsgNode() const { return mNode; }
    // Passes the selection state (1 selected, 0 not) to the graphics node.
    void SetObjState(int state);
    // Brings the entity's highlight flag in step with the selection state.
    void updateDbEntity();
    // Brings the group in step with the drawable.
    void updateOsgNode();
    // Forgets the graphics node (called by the node as it goes away).
    void clearNode() { mNode = nullptr; }

protected:
    ~OsgNodeUserData() override = default;

private:
    RkGsOsgNode* mNode;
};
