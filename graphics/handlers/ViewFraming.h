#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/BoundingSphere>
#include <osgGA/CameraManipulator>
#include <osgViewer/Viewer>

// Moving the view's camera so that a region fills the view: a world box, a
// rectangle drawn in the window, the whole model or a bounding sphere. The
// kernel is the view kernel as the viewer it is. Only the main (perspective)
// camera manipulator fits; with any other manipulator, or none, the camera
// stays where it is.

// Fits the box; answers the view's camera manipulator (null without one).
VISTACORE_API osgGA::CameraManipulator* zoomToBox(const osg::Vec3d& min, const osg::Vec3d& max,
                                                  osgViewer::Viewer* kernel);
// The world box spanned by two window points (x, y in pixels, depth 0 at the
// near plane to 1 at the far plane) of the kernel's camera, per axis.
VISTACORE_API void windowBoxToWorld(const osg::Vec3d& a, const osg::Vec3d& b, osg::Vec3d& min, osg::Vec3d& max,
                                    osgViewer::Viewer* kernel);
// Fits the world box of the two window points; answers the camera manipulator.
VISTACORE_API osgGA::CameraManipulator* zoomToWindowRect(const osg::Vec3d& a, const osg::Vec3d& b,
                                                         osgViewer::Viewer* kernel);
// Fits the extents of the working database's entities; nothing without any.
VISTACORE_API void zoomToModelExtents(osgViewer::Viewer* kernel);
// Keeps the viewing direction and puts the eye 1.55 diameters from the
// sphere's centre, which becomes the rotate point; answers the diameter.
VISTACORE_API double fitViewToBound(const osg::BoundingSphere& sphere, osgViewer::Viewer* kernel);
