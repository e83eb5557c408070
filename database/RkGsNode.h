#pragma once

#include "database/MurovantexExport.h"
#include "runtime/KtArray.h"

#include <string>

class RkDbExtents;
class RkGePoint;

// A scene node of one database object in one view, made by the graphics
// library. The object that stores it owns it and deletes it through the
// virtual destructor.
//
// Other parts of the system know some operations by other names:
//   modelFileName (name)     getModelFileName
//   meshPoints (points)      getTriangleCorners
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
    // The name of the model file the node was built from in `name` (the
    // caller's copy); true when its extension is ".3ds" (in any case). A node
    // without a loaded model answers false and leaves `name` alone.
    virtual bool getModelFileName(std::wstring& /*name*/) const { return false; }
    // Empties `points` and appends the corners of the node's triangles, three
    // per triangle; false when the node holds no scene geometry.
    virtual bool getTriangleCorners(KtArray<RkGePoint>& /*points*/) { return false; }
};
