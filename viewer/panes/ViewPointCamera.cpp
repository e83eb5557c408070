#include "viewer/panes/ViewPointCamera.h"

#include "viewer/panes/CRkViewPointData.h"
#include "viewer/common/EntityHelpers.h"

#include "database/HvApInterface.h"
#include "database/HvGsInterface.h"
#include "database/RkGsView.h"
#include "runtime/HvEdCommandLine.h"

GraphicsViewSource CurrentGraphicsViewSource() {
    return [] { return hvgsGetGsView(0, 0); };
}

void CaptureViewPoint(CRkViewPointData& record, RkGsView* view) {
    if (!view) return;
    ViewCamera camera;
    view->eye(camera.eye);
    view->target(camera.target);
    view->upVector(camera.up);
    ViewProjection& p = camera.projection;
    view->frustum(p.left, p.right, p.bottom, p.top, p.zNear, p.zFar);
    camera.perspective = view->isPerspective() != 0;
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

bool ApplyViewPoint(const CRkViewPointData& record, RkGsView* view) {
    if (!view) return false;
    const std::optional<ViewCamera> camera = record.CameraToApply();
    if (!camera) return false;
    const ViewProjection& p = camera->projection;
    view->setFrustum(p.left, p.right, p.bottom, p.top, p.zNear, p.zFar);
    view->setView(camera->eye, camera->target, camera->up, 0.0, 0.0, 0);
    hvedCommand(L"redrawall");
    return true;
}
