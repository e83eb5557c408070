/*
 * Builds a translate gizmo out of osgManipulator draggers and decides which of its handles
 * receives a pointer event. createChildDraggers has to run first, because setupDefaultGeometry
 * hangs its shapes on the child draggers and reads the sizes set there. Axis shapes are modelled
 * once along +z and shared, and each dragger's matrix and colour make them an x, y or z handle.
 * Events then go through handle, which tries the axes over the whole list of hits before it turns
 * to the planes.
 */
#include "graphics/handlers/TransAxisDragger.h"

#include <osg/Geometry>
#include <osg/PolygonMode>
#include <osg/ShapeDrawable>

#include <array>

namespace {

// A geode with the outline of one planar handle's quad.
osg::ref_ptr<osg::Geode> makePlaneHandleGeode(const std::array<osg::Vec3, 4>& corners) {
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    // The corners must run round the square in order, as the single QUADS primitive joins them in
    // sequence.
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array(corners.begin(), corners.end());
    geometry->setVertexArray(vertices.get());
    geometry->addPrimitiveSet(new osg::DrawArrays(osg::PrimitiveSet::QUADS, 0, 4));
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array();
    normals->push_back(osg::Vec3(0.0f, 1.0f, 0.0f));
    geometry->setNormalArray(normals.get(), osg::Array::BIND_OVERALL);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(geometry.get());
    osg::StateSet* state = geode->getOrCreateStateSet();
    // Polygon mode changes only the drawing: the geometry is still a full quad, so a pick inside
    // the outline hits it too. OVERRIDE keeps state sets further down from filling it again.
    state->setAttributeAndModes(new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE),
                                osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return geode;
}

}  // namespace

TransAxisDragger::TransAxisDragger() = default;

TransAxisDragger::~TransAxisDragger() = default;

// Meant to run once per gizmo: a second call would add six more children beside the old ones,
// which stay in the composite.
void TransAxisDragger::createChildDraggers() {
    const osg::Vec3d origin(0.0, 0.0, 0.0);
    const osg::Vec3d zAxis(0.0, 0.0, 1.0);
    // All three axis draggers start out along z from 0 to 1; setupDefaultGeometry later turns the
    // x and y ones into place.
    _xDragger = new osgManipulator::Translate1DDragger(origin, zAxis);
    _yDragger = new osgManipulator::Translate1DDragger(origin, zAxis);
    _zDragger = new osgManipulator::Translate1DDragger(origin, zAxis);
    // The first three numbers are the plane's normal and the last its offset, so normal (0, 1, 0)
    // with offset 0 gives the xz plane through the origin.
    _xzPlaneDragger = new osgManipulator::Translate2DDragger(osg::Plane(0.0, 1.0, 0.0, 0.0));
    _xyPlaneDragger = new osgManipulator::Translate2DDragger(osg::Plane(0.0, 0.0, 1.0, 0.0));
    _yzPlaneDragger = new osgManipulator::Translate2DDragger(osg::Plane(1.0, 0.0, 0.0, 0.0));
    for (osgManipulator::Dragger* child :
         {static_cast<osgManipulator::Dragger*>(_xDragger.get()), static_cast<osgManipulator::Dragger*>(_yDragger.get()),
          static_cast<osgManipulator::Dragger*>(_zDragger.get()),
          static_cast<osgManipulator::Dragger*>(_xzPlaneDragger.get()),
          static_cast<osgManipulator::Dragger*>(_xyPlaneDragger.get()),
          static_cast<osgManipulator::Dragger*>(_yzPlaneDragger.get())}) {
        // addChild puts the handle in the scene graph, where it is drawn and picked; addDragger
        // enters it in the composite's own list, which setParentDragger goes through. Both are
        // needed.
        addChild(child);
        addDragger(child);
    }
    _coneHeight = 0.1f;
    _axisLineWidth = 2.0f;
    _pickCylinderRadius = 0.015f;
    // Has to follow the loop: the composite passes its parent dragger on to the children
    // registered so far, so that they report their motion through it.
    setParentDragger(getParentDragger());
}

// Expects the sizes from createChildDraggers, as they are 0 before it. Each call adds new shapes
// without removing earlier ones.
void TransAxisDragger::setupDefaultGeometry() {
    osgManipulator::Translate1DDragger* axes[3] = {_xDragger.get(), _yDragger.get(), _zDragger.get()};

    // The axis line, shared by the three axis handles.
    _lineGeode = new osg::Geode();
    {
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
        vertices->push_back(osg::Vec3(0.0f, 0.0f, 0.0f));
        // Ends at z = 1 to match the segment the axis draggers were made with.
        vertices->push_back(osg::Vec3(0.0f, 0.0f, 1.0f));
        geometry->setVertexArray(vertices.get());
        geometry->addPrimitiveSet(new osg::DrawArrays(osg::PrimitiveSet::LINES, 0, 2));
        _lineGeode->addDrawable(geometry.get());
    }
    _lineWidth = new osg::LineWidth(1.0f);
    _lineWidth->setWidth(_axisLineWidth);
    _lineGeode->getOrCreateStateSet()->setAttributeAndModes(_lineWidth.get(), osg::StateAttribute::ON);
    // The line has no normals, so it is drawn unlit.
    _lineGeode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    for (osgManipulator::Translate1DDragger* axis : axes) {
        if (axis) axis->addChild(_lineGeode.get());
    }

    // The arrow head with the invisible cylinder that makes the handle easy to pick.
    osg::ref_ptr<osg::Geode> arrow = new osg::Geode();
    // With a height of 0.1 the radius is 0.025. An osg::Cone's base lies a quarter of its height
    // below its centre, so the head reaches from z = 0.975 to 1.075, just past the line's end.
    _cone = new osg::Cone(osg::Vec3(0.0f, 0.0f, 1.0f), _coneHeight * 0.25f, _coneHeight);
    arrow->addDrawable(new osg::ShapeDrawable(_cone.get()));
    // Keeps the lit normals at unit length when the gizmo is scaled; otherwise the shading would
    // change with its size.
    arrow->getOrCreateStateSet()->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
    // Centred at z = 0.5 with height 1, it covers the whole line from 0 to 1.
    _pickCylinder = new osg::Cylinder(osg::Vec3(0.0f, 0.0f, 0.5f), _pickCylinderRadius, 1.0f);
    osg::ref_ptr<osg::ShapeDrawable> pickDrawable = new osg::ShapeDrawable(_pickCylinder.get());
    // Affects the cull traversal only, so the cylinder is never drawn but still takes part in
    // intersection tests.
    osgManipulator::setDrawableToAlwaysCull(*pickDrawable);
    arrow->addDrawable(pickDrawable.get());
    for (osgManipulator::Translate1DDragger* axis : axes) {
        if (axis) axis->addChild(arrow.get());
    }

    // Orientation and colour of the axes.
    if (_xDragger) {
        // Turns the shared +z shapes, and the drag direction with them, onto +x. The z handle
        // needs no matrix.
        _xDragger->setMatrix(osg::Matrix::rotate(osg::Vec3(0.0f, 0.0f, 1.0f), osg::Vec3(1.0f, 0.0f, 0.0f)));
        _xDragger->setColor(osg::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    }
    if (_yDragger) {
        _yDragger->setMatrix(osg::Matrix::rotate(osg::Vec3(0.0f, 0.0f, 1.0f), osg::Vec3(0.0f, 1.0f, 0.0f)));
        _yDragger->setColor(osg::Vec4(0.0f, 1.0f, 0.0f, 1.0f));
    }
    if (_zDragger) _zDragger->setColor(osg::Vec4(0.0f, 0.0f, 1.0f, 1.0f));

    // The planar handles.
    const std::pair<osgManipulator::Translate2DDragger*, std::array<osg::Vec3, 4>> planes[3] = {
        {_xzPlaneDragger.get(),
         {osg::Vec3(0, 0, 0), osg::Vec3(0.5f, 0, 0), osg::Vec3(0.5f, 0, 0.5f), osg::Vec3(0, 0, 0.5f)}},
        {_xyPlaneDragger.get(),
         {osg::Vec3(0, 0, 0), osg::Vec3(0.5f, 0, 0), osg::Vec3(0.5f, 0.5f, 0), osg::Vec3(0, 0.5f, 0)}},
        {_yzPlaneDragger.get(),
         {osg::Vec3(0, 0, 0), osg::Vec3(0, 0.5f, 0), osg::Vec3(0, 0.5f, 0.5f), osg::Vec3(0, 0, 0.5f)}},
    };
    for (const auto& [dragger, corners] : planes) {
        // The temporary ref_ptr lives until the statement ends, by which time addChild holds its
        // own reference.
        if (dragger) dragger->addChild(makePlaneHandleGeode(corners).get());
    }
}

bool TransAxisDragger::offerToAxes(const osgManipulator::PointerInfo& pointer, const osgGA::GUIEventAdapter& ea,
                                   osgGA::GUIActionAdapter& aa) {
    for (osgManipulator::Translate1DDragger* axis : {_xDragger.get(), _yDragger.get(), _zDragger.get()}) {
        if (axis && axis->handle(pointer, ea, aa)) return true;
    }
    return false;
}

bool TransAxisDragger::handle(const osgManipulator::PointerInfo& pointer, const osgGA::GUIEventAdapter& ea,
                              osgGA::GUIActionAdapter& aa) {
    // Tests the bit in the mask, so a left drag with the right button also down is refused as
    // well.
    if (ea.getButtonMask() & osgGA::GUIEventAdapter::RIGHT_MOUSE_BUTTON) return false;
    if (!pointer.contains(this)) return false;

    if (offerToAxes(pointer, ea, aa)) return true;

    // The hits behind the first: an axis handle behind a planar one is still reached.
    osgManipulator::PointerInfo behind(pointer);
    // Steps through a copy, so the caller's pointer keeps its current hit for the planar handles
    // below. Calling next() first skips the hit just tried. With the xy plane hit first and the x
    // axis second, the first offer fails, the copy moves to the second hit and the x axis takes
    // the event.
    for (behind.next(); !behind.completed(); behind.next()) {
        if (offerToAxes(behind, ea, aa)) return true;
    }

    // Reached only when no axis took the event at any hit; the planes see just the original
    // pointer's current hit.
    for (osgManipulator::Translate2DDragger* plane :
         {_xzPlaneDragger.get(), _xyPlaneDragger.get(), _yzPlaneDragger.get()}) {
        if (plane && plane->handle(pointer, ea, aa)) return true;
    }
    return false;
}
