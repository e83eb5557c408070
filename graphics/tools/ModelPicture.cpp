#include "graphics/tools/ModelPicture.h"

#include "database/HvApInterface.h"
#include "database/RkDbExtents.h"

#include <osg/GraphicsContext>
#include <osgViewer/Viewer>

#include <algorithm>

namespace {

// The picture is drawn into the pixel buffer's back buffer and read back from
// there; the buffer is never shown, so its swap does nothing. (Showing the
// front of a pixel buffer, by a swap or by releasing a context that drew
// into its front, is refused by some X servers.)
class NoSwap : public osg::GraphicsContext::SwapCallback {
public:
    void swapBuffersImplementation(osg::GraphicsContext*) override {}
};

}  // namespace

ModelPicture::Camera ModelPicture::frame(const RkDbExtents& extents, int width, int height) {
    // The direction of the extents framing, at the distance of the view's fit
    // to a bound: 1.55 diameters from the centre.
    RkGePoint eye, target, up;
    GetPointEyeTargeUpRkExtendsAPI(extents, kViewDirection, eye, target, up);
    const osg::Vec3d centre(target.x, target.y, target.z);
    osg::Vec3d direction = osg::Vec3d(eye.x, eye.y, eye.z) - centre;
    direction.normalize();
    const RkGePoint low = extents.minPoint();
    const RkGePoint high = extents.maxPoint();
    const double diameter =
        std::max((osg::Vec3d(high.x, high.y, high.z) - osg::Vec3d(low.x, low.y, low.z)).length(), kSmallestDiameter);
    const double distance = kFitDistance * diameter;
    Camera camera;
    camera.view = osg::Matrixd::lookAt(centre + direction * distance, centre, osg::Vec3d(up.x, up.y, up.z));
    camera.projection = osg::Matrixd::perspective(kFieldOfView, static_cast<double>(width) / height,
                                                  distance - diameter, distance + diameter);
    return camera;
}

osg::Vec4 ModelPicture::backgroundColour() { return osg::Vec4(0.50222224f, 0.5686275f, 0.7607843f, 1.0f); }

osg::ref_ptr<osg::Image> ModelPicture::render(osg::Node* scene, const Camera& camera, int width, int height,
                                              std::string& error) {
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits();
    traits->readDISPLAY();
    traits->setUndefinedScreenDetailsToDefaultScreen();
    traits->width = width;
    traits->height = height;
    traits->red = traits->green = traits->blue = 8;
    traits->alpha = 8;
    traits->depth = 24;
    traits->pbuffer = true;
    traits->doubleBuffer = true;
    traits->sharedContext = nullptr;
    osg::ref_ptr<osg::GraphicsContext> context = osg::GraphicsContext::createGraphicsContext(traits);
    if (!context || !context->valid()) {
        error = "no OpenGL context could be made (is a display available?)";
        return nullptr;
    }

    context->setSwapCallback(new NoSwap());

    osg::ref_ptr<osg::Image> image = new osg::Image();
    image->allocateImage(width, height, 1, GL_RGB, GL_UNSIGNED_BYTE);
    osgViewer::Viewer viewer;
    viewer.setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    osg::Camera* view = viewer.getCamera();
    view->setGraphicsContext(context);
    view->setViewport(0, 0, width, height);
    view->setDrawBuffer(GL_BACK);
    view->setReadBuffer(GL_BACK);
    view->setClearColor(backgroundColour());
    view->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    view->setProjectionMatrix(camera.projection);
    view->setViewMatrix(camera.view);
    view->attach(osg::Camera::COLOR_BUFFER, image.get());
    viewer.setSceneData(scene);
    viewer.realize();
    if (!viewer.isRealized()) {
        error = "the OpenGL context could not be made current";
        return nullptr;
    }
    viewer.frame();
    // The context stays open until the process ends: closing the last one
    // unloads Mesa's software driver, whose leftover blocks the sanitizer
    // builds would then report as leaks of an unknown module.
    context->ref();
    view->setGraphicsContext(nullptr);
    return image;
}
