#pragma once

#include "graphics/VistacoreExport.h"
#include "graphics/handlers/ChangePolytopeIntersector.h"
#include "runtime/KtArray.h"

#include <osg/Camera>
#include <osg/MatrixTransform>
#include <osgGA/GUIEventAdapter>
#include <osgManipulator/Dragger>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/Viewer>

class RkDbEntity;
class RkDbExtents;
class RkGePoint;

// Picking in the 3-D view: a pointer position becomes scene hits, a hit's
// node path leads to the node that stands for an entity, and picked nodes
// are selected through highlightNode (PickSelection.h). The kernel is the
// view kernel as the viewer it is. A selection is announced with the text
// command "SelectedCmds".

// The highlight colour a pick paints with.
inline constexpr int kPickRed = 15;
inline constexpr int kPickGreen = 25;
inline constexpr int kPickBlue = 71;

// The world point of a window point (x, y, depth 0-1) of the camera, and back:
// through the view, projection and viewport window matrices.
VISTACORE_API osg::Vec3d windowToWorld(const osg::Camera& camera, const osg::Vec3d& window);
VISTACORE_API osg::Vec3d worldToWindow(const osg::Camera& camera, const osg::Vec3d& world);

// A segment under the pointer, from the near to the far plane, run through
// the view's scene; hits nearest first. Null without a kernel.
VISTACORE_API osg::ref_ptr<osgUtil::LineSegmentIntersector> makePointerPick(osgViewer::Viewer* kernel,
                                                                           const osgGA::GUIEventAdapter& event);
// The node that stands for an entity on a hit's path, from the root down: a
// node with two parents whose second is "layerRdscribe" gives its first
// parent (and that group); a node under "layerSecondGroup" gives itself (and
// the layer's first child). False, node null, when none qualifies.
VISTACORE_API bool findPickableNode(const osg::NodePath& path, osg::Node*& node, osg::Group*& group);
// The nearest hit under the pointer that leads to an entity.
VISTACORE_API bool pickEntityAtPointer(osgViewer::Viewer* kernel, const osgGA::GUIEventAdapter& event,
                                       RkDbEntity*& entity, osg::Node*& node);
// Selects the nearest selectable hit (toggling it with `toggle`) and runs
// "SelectedCmds"; false without a kernel or without hits.
VISTACORE_API bool pickSelectAtPointer(osgViewer::Viewer* kernel, const osgGA::GUIEventAdapter& event, bool toggle);
// The rectangle from (startX, startY) to the event's position (normalized,
// -1 to 1) as a polytope in projection space, run from the kernel's camera;
// it holds a hit for each drawable wholly inside.
VISTACORE_API osg::ref_ptr<osgUtil::ChangePolytopeIntersector> makeBoxPick(double startX, double startY,
                                                                          osgViewer::Viewer* kernel,
                                                                          const osgGA::GUIEventAdapter& event);
// Selects every hit of the box; runs "SelectedCmds" when any one was selected.
VISTACORE_API void boxSelect(double startX, double startY, osgViewer::Viewer* kernel,
                             const osgGA::GUIEventAdapter& event);
// Puts a copy of the entity under the pointer into `preview` (in the entity's
// layer colour when it takes it) and the dragger around it, under `host`.
VISTACORE_API bool dragPreviewPick(osgViewer::Viewer* kernel, const osgGA::GUIEventAdapter& event, osg::Group* host,
                                   osg::MatrixTransform* preview, osgManipulator::Dragger* dragger,
                                   RkDbEntity*& entity);
// True when a pick was made and hit nothing.
VISTACORE_API bool isPointerOverEmpty(const osgGA::GUIEventAdapter& event, osgViewer::Viewer* kernel);
// The nearest hit's world point into `point` (left alone without hits); true when a pick was made.
VISTACORE_API bool pointUnderPointer(const osgGA::GUIEventAdapter& event, osgViewer::Viewer* kernel,
                                     osg::Vec3f& point);
// Every hit's world point, nearest first; true when there is no hit or the
// nearest lies on the view's own nodes only (cameras, icons, roots).
VISTACORE_API bool collectPointerHits(const osgGA::GUIEventAdapter& event, osgViewer::Viewer* kernel,
                                      KtArray<RkGePoint>& points);
// The number of highlighted entities; erasing them (the scene is not told).
VISTACORE_API int countSelected();
VISTACORE_API void eraseSelected();
// The joint extents of the working database's entities; false without any
// (the extents are then left alone).
VISTACORE_API bool getModelExtents(RkDbExtents& extents);
