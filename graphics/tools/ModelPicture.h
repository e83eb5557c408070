#pragma once

#include <osg/Matrixd>

class RkDbExtents;

// How a picture of a whole model is framed, as the viewer's perspective view
// shows it with a 30-degree field of view.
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
};
