#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Geode>
#include <osg/LineWidth>
#include <osg/Shape>
#include <osgManipulator/Dragger>
#include <osgManipulator/Translate1DDragger>
#include <osgManipulator/Translate2DDragger>

// A translate gizmo: three axis handles (x red, y green, z blue, each a line
// with an arrow head) and three planar handles (0.5 squares in the xz, xy and
// yz planes drawn as outlines). An axis handle wins over a planar handle
// that lies in front of it along the pick ray; the right button is refused.
class VISTACORE_API TransAxisDragger : public osgManipulator::CompositeDragger {
public:
    // Without child draggers or sizes: createChildDraggers makes them.
    TransAxisDragger();

    osg::Object* cloneType() const override { return new TransAxisDragger(); }
    bool isSameKindAs(const osg::Object* object) const override {
        return dynamic_cast<const TransAxisDragger*>(object) != nullptr;
    }
    const char* libraryName() const override { return "osgManipulator"; }
    const char* className() const override { return "TransAxisDragger"; }

    // Makes the six child draggers (planar handles move within their plane),
    // adds them to the composite and sets the sizes of the default geometry:
    // an arrow head 0.1 high, axis lines 2 pixels wide and a pick cylinder of
    // radius 0.015.
    void createChildDraggers();

    // Builds the handles' geometry; each step that concerns a child dragger
    // runs only when that dragger exists.
    void setupDefaultGeometry() override;

    // True when a child dragger took the event: the axis handles on the
    // current hit, then on each hit behind it, then the planar handles.
    bool handle(const osgManipulator::PointerInfo& pointer, const osgGA::GUIEventAdapter& ea,
                osgGA::GUIActionAdapter& aa) override;
    using osgManipulator::CompositeDragger::handle;

    osgManipulator::Translate1DDragger* xDragger() const { return _xDragger.get(); }
    osgManipulator::Translate1DDragger* yDragger() const { return _yDragger.get(); }
    osgManipulator::Translate1DDragger* zDragger() const { return _zDragger.get(); }
    osgManipulator::Translate2DDragger* xzPlaneDragger() const { return _xzPlaneDragger.get(); }
    osgManipulator::Translate2DDragger* xyPlaneDragger() const { return _xyPlaneDragger.get(); }
    osgManipulator::Translate2DDragger* yzPlaneDragger() const { return _yzPlaneDragger.get(); }
    osg::Geode* lineGeode() const { return _lineGeode.get(); }
    osg::Cone* cone() const { return _cone.get(); }
    osg::Cylinder* pickCylinder() const { return _pickCylinder.get(); }

protected:
    ~TransAxisDragger() override;

private:
    // Offers the event to the axis handles in x, y, z order.
    bool offerToAxes(const osgManipulator::PointerInfo& pointer, const osgGA::GUIEventAdapter& ea,
                     osgGA::GUIActionAdapter& aa);

    osg::ref_ptr<osgManipulator::Translate1DDragger> _xDragger;
    osg::ref_ptr<osgManipulator::Translate1DDragger> _yDragger;
    osg::ref_ptr<osgManipulator::Translate1DDragger> _zDragger;
    osg::ref_ptr<osgManipulator::Translate2DDragger> _xzPlaneDragger;
    osg::ref_ptr<osgManipulator::Translate2DDragger> _xyPlaneDragger;
    osg::ref_ptr<osgManipulator::Translate2DDragger> _yzPlaneDragger;
    float _coneHeight = 0.0f;
    float _axisLineWidth = 0.0f;
    float _pickCylinderRadius = 0.0f;
    osg::ref_ptr<osg::Geode> _lineGeode;
    osg::ref_ptr<osg::Cylinder> _pickCylinder;
    osg::ref_ptr<osg::LineWidth> _lineWidth;
    osg::ref_ptr<osg::Cone> _cone;
};
