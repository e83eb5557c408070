#pragma once

#include "graphics/VistacoreExport.h"
#include "runtime/KtArray.h"

#include <osg/BoundingBox>
#include <osgGA/GUIEventHandler>
#include <osgViewer/Viewer>

class CHandleStatusControl;
class HvNodeData;
class RkDbExtents;
class RkGePoint;

// Picks, while the model is cut by a clip box, the nearest entity inside the
// box rather than whatever the plain pointer pick meets first: an octree of
// the entities' extents gives the candidates along the pointer ray inside
// the box, ordered by where the ray enters their boxes, and the first whose
// triangles the ray really meets is selected.
//
// It acts on a left press (left button alone, neither left Ctrl nor left
// Shift alone) over something while the status control's clip-pick mode is
// 1 or 2, and never consumes an event. Off until enabled; the clip box is
// the caller's and must outlive the handler or be taken away first.
class VISTACORE_API ClipPickHandler : public osgGA::GUIEventHandler {
public:
    // The name the index of the database's index manager goes by.
    static const wchar_t* const kIndexName;
    // The depth of the octree over the model's extents.
    static constexpr int kIndexDepth = 3;

    explicit ClipPickHandler(osgViewer::Viewer* kernel) : mKernel(kernel) {}

    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool enabled() const { return mEnabled; }
    void setStatusControl(CHandleStatusControl* control) { mStatusControl = control; }
    // The current clip box (not owned), or null for none.
    void setClipBox(const osg::BoundingBox* box) { mClipBox = box; }
    const osg::BoundingBox* clipBox() const { return mClipBox; }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using osgGA::GUIEventHandler::handle;

protected:
    ~ClipPickHandler() override;

private:
    bool mEnabled = false;
    osgViewer::Viewer* mKernel = nullptr;
    CHandleStatusControl* mStatusControl = nullptr;
    const osg::BoundingBox* mClipBox = nullptr;
};

// Selects (highlight colour, no toggle) the nearest entity inside `clip`
// whose triangles the pointer ray of the event meets; true when one was
// selected. The octree is built over the working database's entities on
// first use and listed in its index manager (one is made when the database
// has none); it is built anew whenever the database's entities are no
// longer those it holds (a reset model, an erased or added entity), so no
// entity that was freed or erased is ever asked for its extents.
VISTACORE_API bool octreePickWithClipBox(const RkDbExtents& clip, osgViewer::Viewer* kernel,
                                         const osgGA::GUIEventAdapter& event);

// The candidate to select for the ray from `start` towards `end`: the first,
// in array order, whose box holds the start; otherwise, by increasing
// distance from the start to where the ray enters its box, the first whose
// scene node has a triangle that the ray's line meets. Candidates without
// an entity are passed over. Null when none qualifies.
VISTACORE_API HvNodeData* nearestClipHit(const RkGePoint& start, const RkGePoint& end,
                                         const KtArray<HvNodeData*>& candidates);

