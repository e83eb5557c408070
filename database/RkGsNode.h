#pragma once

#include "database/MurovantexExport.h"

class RkDbExtents;

// A scene node of one database object in one view, made by the graphics
// library. The object that stores it owns it and deletes it through the
// virtual destructor.
class MUROVANTEX_API RkGsNode {
public:
    virtual ~RkGsNode() = default;
    // When the node holds scene geometry: sets the extents from its bounding
    // box and answers their validity; false when it has no geometry.
    virtual bool computeBounds(RkDbExtents& extents) = 0;
    // Toggles the node's colour between its entity's colour and the wink colour; false without a scene node.
    virtual bool blink() = 0;
    // The pointer the node keeps for its drawing graph; null when none.
    virtual void* drawGraphBase() = 0;
    // Stores the object's changed flag as the node's attributes-changed mark; answers 0.
    virtual int setAttributeChanged(int flag) = 0;
};
