#include "viewer/panes/ViewPointCamera.h"

#include "viewer/panes/CRkViewPointData.h"
#include "viewer/common/EntityHelpers.h"

#include "database/HvApInterface.h"
#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkGsView.h"
#include "runtime/HvEdCommandLine.h"

GraphicsViewSource CurrentGraphicsViewSource() {
    return [] { return hvgsGetGsView(0, 0); };
}

void CaptureViewPoint(CRkViewPointData& record, RkGsView* view) {
    if (!view) return;
    ViewCamera camera;
    {
        // The view's camera is read value by value, and a frame of the redraw
        // worker refreshes it meanwhile: without the hold a record could take
        // the eye of one frame and the target or up of the next.
        HvSceneChangeScope drawingHeld;
        view->eye(camera.eye);
        view->target(camera.target);
        view->upVector(camera.up);
        ViewProjection& p = camera.projection;
        view->frustum(p.left, p.right, p.bottom, p.top, p.zNear, p.zFar);
        camera.perspective = view->isPerspective() != 0;
    }
    HvDbObjectIdArray ids;
    CollectAllEntityIds(ids);
    std::optional<ViewModelBox> box;
    if (ids.length() > 0) {
        RkDbExtents extents;
        GloGetGroupIdRkExtendsBaseUI(ids, extents);
        box = ViewModelBox{extents.minPoint(), extents.maxPoint()};
    }
    record.CaptureView(camera, box);
}

namespace {

// The record's projection widened or heightened to the width-to-height ratio
// of the view's field, so that what was saved shows whole and undistorted
// in a view of another shape (the panes beside it shown or hidden since, or
// another window). Unchanged when the view has no field size yet.
ViewProjection FittedToField(ViewProjection p, RkGsView& view) {
    double width = 0.0;
    double height = 0.0;
    {
        // Width and height of one field: a frame refreshes them after a resize.
        HvSceneChangeScope drawingHeld;
        width = view.getViewValue1();
        height = view.getViewValue2();
    }
    const double extentX = p.right - p.left;
    const double extentY = p.top - p.bottom;
    if (!(width > 0 && height > 0 && extentX > 0 && extentY > 0)) return p;
    const double ratio = width / height;
    if (extentX / extentY < ratio) {
        const double grow = (extentY * ratio - extentX) / 2;
        p.left -= grow;
        p.right += grow;
    } else {
        const double grow = (extentX / ratio - extentY) / 2;
        p.bottom -= grow;
        p.top += grow;
    }
    return p;
}

}  // namespace

bool ApplyViewPoint(const CRkViewPointData& record, RkGsView* view) {
    if (!view) return false;
    const std::optional<ViewCamera> camera = record.CameraToApply();
    if (!camera) return false;
    const ViewProjection p = FittedToField(camera->projection, *view);
    view->setFrustum(p.left, p.right, p.bottom, p.top, p.zNear, p.zFar);
    view->setView(camera->eye, camera->target, camera->up, 0.0, 0.0, 0);
    hvedCommand(L"redrawall");
    return true;
}
