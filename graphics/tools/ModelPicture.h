#pragma once

#include <osg/Image>
#include <osg/Matrixd>
#include <osg/Node>

#include <string>

class RkDbExtents;

// One off-screen picture of a scene as the viewer's perspective view shows
// it: the background colour of the graphics device, a 30-degree field of
// view and the viewer's head light.
class ModelPicture {
public:
    // The view direction of the picture: from the right, the front and above
    // (direction 7 of the extents framing).
    static constexpr int kViewDirection = 7;
    static constexpr double kFieldOfView = 30.0;
    // The eye stands this many diameters of the extents from their centre.
    static constexpr double kFitDistance = 1.55;
    static constexpr double kSmallestDiameter = 1e-3;
    // The largest picture side, in pixels.
    static constexpr int kMaxSide = 8192;

    // The view and projection that frame the extents in a picture of the size.
    struct Camera {
        osg::Matrixd view;
        osg::Matrixd projection;
    };
    static Camera frame(const RkDbExtents& extents, int width, int height);

    // The background colour of the graphics device.
    static osg::Vec4 backgroundColour();

    // Renders one frame of the scene into a pixel buffer of the size and reads
    // it back (8-bit RGB, first row at the bottom). Null when no OpenGL
    // context can be made; `error` then says why. The context is kept open
    // for the rest of the process.
    static osg::ref_ptr<osg::Image> render(osg::Node* scene, const Camera& camera, int width, int height,
                                           std::string& error);
};
