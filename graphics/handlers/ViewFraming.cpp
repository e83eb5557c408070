/*
 * Hands a region to the view's CustomManipulator, which moves the camera. A window rectangle is
 * unprojected to a world box and the model's extents are copied into one, and both end in
 * zoomToBox. A sphere takes another path: its framing is stored as the manipulator's home position
 * and applied by sending the viewer home.
 */
#include "graphics/handlers/ViewFraming.h"

#include "database/RkDbExtents.h"
#include "graphics/handlers/CustomManipulator.h"
#include "graphics/handlers/ScenePicks.h"

#include <algorithm>

namespace {

constexpr double kFitDiameters = 1.55;

osg::Vec3d componentMin(const osg::Vec3d& a, const osg::Vec3d& b) {
    return osg::Vec3d(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z()));
}

osg::Vec3d componentMax(const osg::Vec3d& a, const osg::Vec3d& b) {
    return osg::Vec3d(std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z()));
}

}  // namespace

osgGA::CameraManipulator* zoomToBox(const osg::Vec3d& min, const osg::Vec3d& max, osgViewer::Viewer* kernel) {
    osgGA::CameraManipulator* manipulator = kernel ? kernel->getCameraManipulator() : nullptr;
    if (auto* main = dynamic_cast<CustomManipulator*>(manipulator)) {
        main->zoomToExtents(
            RkDbExtents(RkGePoint(min.x(), min.y(), min.z()), RkGePoint(max.x(), max.y(), max.z())));
    }
    return manipulator;
}

void windowBoxToWorld(const osg::Vec3d& a, const osg::Vec3d& b, osg::Vec3d& min, osg::Vec3d& max,
                      osgViewer::Viewer* kernel) {
    // Without a kernel, min and max keep the caller's values; from zoomToWindowRect those are zero
    // vectors, and zoomToBox then returns null.
    if (!kernel) return;
    const osg::Vec3d first = windowToWorld(*kernel->getCamera(), a);
    const osg::Vec3d second = windowToWorld(*kernel->getCamera(), b);
    // Sorted only after unprojecting, since the camera's orientation decides which point has the
    // smaller x, y or z.
    min = componentMin(first, second);
    max = componentMax(first, second);
}

osgGA::CameraManipulator* zoomToWindowRect(const osg::Vec3d& a, const osg::Vec3d& b, osgViewer::Viewer* kernel) {
    osg::Vec3d min, max;
    windowBoxToWorld(a, b, min, max, kernel);
    return zoomToBox(min, max, kernel);
}

void zoomToModelExtents(osgViewer::Viewer* kernel) {
    RkDbExtents extents;
    if (!getModelExtents(extents) || !extents.isValidExtends()) return;
    const RkGePoint low = extents.minPoint();
    const RkGePoint high = extents.maxPoint();
    zoomToBox(osg::Vec3d(low.x, low.y, low.z), osg::Vec3d(high.x, high.y, high.z), kernel);
}

double fitViewToBound(const osg::BoundingSphere& sphere, osgViewer::Viewer* kernel) {
    const double diameter = 2.0 * sphere.radius();
    // The negated test also turns away a NaN radius and the -1 of an empty osg sphere, for which
    // -2 is returned.
    if (!(diameter > 0.0) || !kernel) return diameter;
    auto* manipulator = dynamic_cast<CustomManipulator*>(kernel->getCameraManipulator());
    if (!manipulator) return diameter;
    osg::Vec3d eye, centre, up;
    manipulator->getTransformation(eye, centre, up);
    osg::Vec3f direction = centre - eye;
    direction.normalize();
    // A radius of 2 gives a diameter of 4, so the eye lands 4 * 1.55 = 6.2 units before the
    // centre.
    const osg::Vec3d offset = osg::Vec3d(direction) * (diameter * kFitDiameters);
    manipulator->setRotatePoint(sphere.center());
    manipulator->setHomePosition(sphere.center() - offset, sphere.center(), up, false);
    kernel->home();
    return diameter;
}
