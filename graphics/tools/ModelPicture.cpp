/*
 * Works out the view and projection matrices that fit a model's extents into a picture of a given
 * width and height, seen from a fixed direction.
 */
#include "graphics/tools/ModelPicture.h"

#include "database/HvApInterface.h"
#include "database/RkDbExtents.h"

#include <algorithm>

ModelPicture::Camera ModelPicture::frame(const RkDbExtents& extents, int width, int height) {
    // The direction of the extents framing, at the distance of the view's fit
    // to a bound: 1.55 diameters from the centre.
    RkGePoint eye, target, up;
    GetPointEyeTargeUpRkExtendsAPI(extents, kViewDirection, eye, target, up);
    const osg::Vec3d centre(target.x, target.y, target.z);
    osg::Vec3d direction = osg::Vec3d(eye.x, eye.y, eye.z) - centre;
    // Only the direction of the helper's eye point is kept; its distance is replaced below.
    direction.normalize();
    const RkGePoint low = extents.minPoint();
    const RkGePoint high = extents.maxPoint();
    // The lower limit keeps a single point from giving equal near and far planes.
    const double diameter =
        std::max((osg::Vec3d(high.x, high.y, high.z) - osg::Vec3d(low.x, low.y, low.z)).length(), kSmallestDiameter);
    const double distance = kFitDistance * diameter;
    Camera camera;
    camera.view = osg::Matrixd::lookAt(centre + direction * distance, centre, osg::Vec3d(up.x, up.y, up.z));
    // A diameter of 10 gives distance 15.5 and planes at 5.5 and 25.5.
    camera.projection = osg::Matrixd::perspective(kFieldOfView, static_cast<double>(width) / height,
                                                  distance - diameter, distance + diameter);
    return camera;
}
