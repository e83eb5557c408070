#pragma once

#include "database/MurovantexExport.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"

#include <string>

class RkDbExtents;
class RkEntityGraphInfo;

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

    // What other libraries ask of an entity's scene geometry. Other parts of
    // the system call these by other names:
    //   modelFileName(name)            -> getModelFileName(name)
    //   meshPoints(points)             -> getTriangleCorners(points)
    //   GetGraphInfo(info, folder)     -> collectGraphInfo(info, folder)
    //   the geometry-information call for the outline (rebuild flag)
    //                                  -> getOutlineInfo(info, rebuild)
    //   the same call for a plain triangle mesh -> getTriangleCorners(points)
    // A node without scene geometry answers false (null for the outline).

    // The file name of the model the node was built from; true when it is a
    // ".3ds" file (any case). False with no name when there is none.
    virtual bool getModelFileName(std::wstring& name) const {
        (void)name;
        return false;
    }
    // The corners of every triangle of the node's geometry, three a
    // triangle, each in its geometry's own coordinates; the array is emptied
    // first. False without scene geometry or drawing data.
    virtual bool getTriangleCorners(KtArray<RkGePoint>& corners) {
        (void)corners;
        return false;
    }
    // Copies the node's geometry into the entity's drawing data (vertices,
    // indices, normals, texture coordinates, matrices) and writes the
    // texture pictures as `imageFolder` + picture name; hands out the
    // drawing data (owned by the entity). False without scene geometry.
    virtual bool collectGraphInfo(RkEntityGraphInfo*& info, const wchar_t* imageFolder) {
        (void)imageFolder;
        info = nullptr;
        return false;
    }
    // Appends the line segments the node's geometry draws (lines, line
    // strips and loops; two points a segment) to the outline parts of
    // `lines`, one part per geometry that has any, with its matrix; the
    // entity's own drawing data is not touched. False without scene geometry.
    virtual bool collectLineSegments(RkEntityGraphInfo& lines) {
        (void)lines;
        return false;
    }
    // The entity's drawing data with its outline (feature edges), extracted
    // anew when `rebuild` is true; hands it out and answers it.
    virtual RkEntityGraphInfo* getOutlineInfo(RkEntityGraphInfo*& info, bool rebuild) {
        (void)rebuild;
        info = nullptr;
        return nullptr;
    }
};
