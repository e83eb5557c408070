#pragma once

// The viewpoint records and the 3-D view: taking a record's camera from a
// graphics view and setting a view's camera from a record.

#include <functional>

class CRkViewPointData;
class RkGsView;

// The graphics view the viewpoint and roam panes work with: the first view
// of the current document's graphics device, or null.
using GraphicsViewSource = std::function<RkGsView*()>;
GraphicsViewSource CurrentGraphicsViewSource();

// Takes the camera of `view` (eye, target, up, projection, perspective
// flag) and the extents of the drawing's entities into `record`; nothing
// without a view.
void CaptureViewPoint(CRkViewPointData& record, RkGsView* view);

// Sets the projection and then the camera of `view` from `record` and runs
// "redrawall". The projection keeps the record's extents and grows across
// or up and down to the shape of the view's field, so nothing saved is cut
// off or distorted. False, with nothing done, without a view, for a folder and
// for a record whose direction or up vector has no length.
bool ApplyViewPoint(const CRkViewPointData& record, RkGsView* view);
