#pragma once

#include "database/HvDbCmColor.h"
#include "database/RkGsNode.h"
#include "graphics/VistacoreExport.h"

#include <osg/observer_ptr>
#include <osg/ref_ptr>

#include <memory>
#include <string>

class HvDbLayerTableRecord;
class InfoVisitor;
class RkDbEntity;
class RkGeMatrix;
class RkGiDrawable;

namespace osg {
class Geometry;
class Group;
class Node;
class StateSet;
}  // namespace osg

// The scene node of one drawable (an entity, a layer record or a block
// record): the drawable's handle in the graphics system. It reaches the
// drawable's OpenSceneGraph group (entity group, "layerRd" or "BlockRd") and
// brings the group's look in step with the drawable: colour, transparency,
// visibility, highlight, wink, draw order and outline, keeping the current
// document's hide and wink sets in step with what it shows.
//
// The drawable owns its node and deletes it with itself; the group belongs to
// the scene graph and is only observed. A node that goes away unlinks the
// user data of its group.
class VISTACORE_API RkGsOsgNode : public RkGsNode {
public:
    // A node with its own geometry-extraction visitor.
    RkGsOsgNode();
    ~RkGsOsgNode() override;
    RkGsOsgNode(const RkGsOsgNode&) = delete;
    RkGsOsgNode& operator=(const RkGsOsgNode&) = delete;

    // The bounds of the group's geometry: false without a group or when it
    // holds no geometry with something to draw (the extents stay untouched);
    // otherwise the extents are set and their validity answered.
    bool computeBounds(RkDbExtents& extents) override;
    // One wink step: the group switches between its colour and the wink
    // colour (15, 25, 71); false without a group.
    bool blink() override;
    // The node keeps no drawing graph of its own: null.
    void* drawGraphBase() override { return nullptr; }
    // Stores the change flag that a single-entity update reads; answers 0.
    int setAttributeChanged(int flag) override;

    // The drawable (not owned), or null.
    RkGiDrawable* getDrawable() const { return mDrawable; }
    void clearDrawable() {
        mDrawable = nullptr;
        forgetDrawnLook();
    }
    // Stores the drawable; for a graphics entity the extraction visitor is
    // bound to the entity's drawing data.
    void attachDrawable(RkGiDrawable* drawable);
    // The drawable's group while the scene holds it, or null.
    osg::Node* getOsgNode() const { return mOsgNode.get(); }
    // The same when it is a group, else null.
    osg::Group* getOsgGroup() const;
    // Another group than the one held makes the next update a full one.
    void setOsgNode(osg::Node* node);
    int objectState() const { return mObjectState; }
    void setObjectState(int state) { mObjectState = state; }
    int nodeFlag() const { return mNodeFlag; }
    void setNodeFlag(int flag) { mNodeFlag = flag; }
    int isAttributeChanged() const { return mAttributeChanged; }
    // The colour the last update found for the entity.
    const HvDbCmColor& color() const { return mColor; }
    void setColor(const HvDbCmColor& colour) { mColor = colour; }

    // Paints the group with the stored colour; false without a group.
    bool applyNodeColor();
    // The name of the model-file group of a loaded model (the group three
    // levels down, along first children) in `name`; true when it ends in
    // ".3ds" without regard to case. False with no name when a level is missing.
    // A 3DS model drawn beside the entity's geode (in the draw group or its
    // entity transform) is found there too.
    bool getModelFileName(std::wstring& name) const override;
    // The triangle corners of the group's geometry, extracted into a
    // drawing data of their own (the entity's stays as it is); false without
    // a group or without the entity's drawing data.
    bool getTriangleCorners(KtArray<RkGePoint>& corners) override;
    // A full copy of the group's geometry into the entity's drawing data,
    // texture pictures written as `imageFolder` + name; false without a
    // group or drawing data.
    bool collectGraphInfo(RkEntityGraphInfo*& info, const wchar_t* imageFolder) override;
    bool collectLineSegments(RkEntityGraphInfo& lines) override;
    // The entity's drawing data; with `rebuild` (and a group) its vertices,
    // geometry count and outline are extracted anew with feature edges.
    RkEntityGraphInfo* getOutlineInfo(RkEntityGraphInfo*& info, bool rebuild) override;
    // Writes the group to the scene file `path` (UTF-8 on the way to the
    // scene library, "\" taken as a separator); the type follows the
    // extension. The file is replaced only once it is written whole; false
    // without a group or when it cannot be written.
    bool writeToFile(const wchar_t* path) const;
    // The entity transform (the draw group's first child, a matrix transform)
    // takes the matrix, or the identity; nothing when there is none.
    void setTransform(const RkGeMatrix& matrix);
    void resetTransform();
    // Brings the group in step with an entity or layer record; nothing for others.
    void updateOsgNode();
    // The group's content was drawn anew: the next update clears its
    // subgraph of foreign materials again, whatever it finds unchanged.
    void forgetDrawnLook();
    // Brings the entity's highlight flag in step with the selection state.
    void updateDbEntity();
    // The group in `node` and, for index ≥ 0, the drawable at the index of the
    // geode that is the draw group's first child (null when there is no such
    // geode or the index is out of range) in `geometry`. 0 when the group or
    // its draw group is missing or the geode is empty; else 1 (index -1: 1
    // with a null geometry).
    int getDrawnGeometry(int index, osg::Node*& node, osg::Geometry*& geometry) const;

private:
    // What an entity's look is drawn from, its highlight aside.
    struct EntityLook {
        HvDbCmColor colour;
        int transparency = 0;
        bool ownColour = true;
        bool ownTransparency = true;
        bool layerReady = false;
        bool invisible = false;
        bool winks = false;
        bool drawnOnTop = false;
        int outlineShown = -1;  // -1: not a shape entity
        bool operator==(const EntityLook& other) const;
    };
    // What the last update of an entity drew from and left: valid when it
    // found (or left) the group's subgraph cleared of foreign materials, with
    // the group and its outline walked by the clearing as they are now, and
    // gave the group a shared state set. An update that finds the same look,
    // walked nodes and state set paints without clearing the subgraph again:
    // only the highlight can have changed, and nothing was drawn into the
    // group since.
    struct DrawnLook {
        bool valid = false;
        EntityLook look;
        bool groupWalked = false;
        bool outlineWalked = false;
        // Held, so that no other state set takes its address while it is compared.
        osg::ref_ptr<osg::StateSet> groupState;
    };

    void updateEntity(RkDbEntity* entity, osg::Group* group);
    void updateLayer(const HvDbLayerTableRecord* layer, osg::Group* group);

    RkGiDrawable* mDrawable = nullptr;
    osg::observer_ptr<osg::Node> mOsgNode;
    std::unique_ptr<InfoVisitor> mInfoVisitor;
    int mObjectState = 0;
    int mNodeFlag = 0;
    HvDbCmColor mColor;
    int mAttributeChanged = 0;
    DrawnLook mDrawn;
};
