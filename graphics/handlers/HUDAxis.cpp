/*
 * Draws coordinate axes that turn with the main camera. Each cull visit reaches followMainCamera
 * twice, from accept before the camera is applied and from traverse before the children, and both
 * calls set the same kind of view matrix. createAxes builds the line geometry separately; nothing
 * here attaches it to the camera.
 */
#include "graphics/handlers/HUDAxis.h"

#include <osg/Depth>
#include <osg/Geometry>
#include <osgUtil/CullVisitor>

HUDAxis::HUDAxis(const HUDAxis& other, const osg::CopyOp& copyOp)
    : osg::Camera(other, copyOp), mMainCamera(other.mMainCamera) {}

void HUDAxis::accept(osg::NodeVisitor& visitor) {
    if (!visitor.validNodeMask(*this)) return;
    // The cull takes this camera's view as it applies the camera, before it
    // traverses the children: followed only there, the axes showed the
    // rotation of the frame before, and the last frame of a turn stayed a
    // step behind the model.
    followMainCamera(visitor);
    visitor.pushOntoNodePath(this);
    visitor.apply(*this);
    visitor.popFromNodePath();
}

void HUDAxis::traverse(osg::NodeVisitor& visitor) {
    followMainCamera(visitor);
    osg::Group::traverse(visitor);
}

void HUDAxis::followMainCamera(osg::NodeVisitor& visitor) {
    osg::ref_ptr<osg::Camera> main;
    // The lock holds a reference while the matrix is read, so the observed camera cannot be freed
    // in between.
    if (!mMainCamera.lock(main) || !dynamic_cast<osgUtil::CullVisitor*>(&visitor)) return;
    osg::Matrixd view = main->getViewMatrix();
    // Replacing the translation drops the main camera's position and zoom distance: the origin of
    // the axes lands at (0, 0, -8) in eye space for any rotation.
    view.setTrans(osg::Vec3d(0.0, 0.0, -kEyeDistance));
    setViewMatrix(view);
}

osg::ref_ptr<osg::Geode> createAxes(float length) {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array();
    const osg::Vec3 ends[] = {osg::Vec3(length, 0, 0), osg::Vec3(0, length, 0), osg::Vec3(0, 0, length)};
    const osg::Vec4 axisColours[] = {osg::Vec4(1, 0, 0, 1), osg::Vec4(0, 1, 0, 1), osg::Vec4(0, 0, 1, 1)};
    // Each axis has its own copy of the origin, because colours are bound per vertex and a shared
    // one could carry only one colour. That makes the six vertices drawn below.
    for (int axis = 0; axis < 3; ++axis) {
        vertices->push_back(osg::Vec3());
        vertices->push_back(ends[axis]);
        colours->push_back(axisColours[axis]);
        colours->push_back(axisColours[axis]);
    }
    osg::ref_ptr<osg::Geometry> lines = new osg::Geometry();
    lines->setVertexArray(vertices);
    lines->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    lines->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 6));

    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(lines);
    osg::StateSet* state = geode->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0.0, 0.0001, true), osg::StateAttribute::ON);
    return geode;
}
