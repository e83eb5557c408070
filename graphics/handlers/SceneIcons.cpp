/*
 * Assembles the scene symbols in their constructors. The rotation point and the two lights are
 * each a chain of group, auto-transform, geode and drawable; the bone icon is a bare geode whose
 * line a callback moves later. The light symbols gather their vertices in one array, and draw
 * arrays pick ranges out of it by fixed start and count, so the order and number of vertices
 * pushed must stay in step with those numbers.
 */
#include "graphics/handlers/SceneIcons.h"

#include "graphics/handlers/SceneNodeUtils.h"

#include <osg/ShapeDrawable>

#include <cmath>

namespace osgCore {

namespace {

// Degrees to radians as the icons turn them: with pi in single precision.
float iconRadians(int degrees) { return static_cast<float>(degrees) * 3.1415927f / 180.0f; }

osg::ref_ptr<osg::AutoTransform> facingTransform() {
    osg::ref_ptr<osg::AutoTransform> transform = new osg::AutoTransform();
    transform->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_CAMERA);
    transform->setAutoScaleToScreen(true);
    return transform;
}

// A geometry of the vertices, one colour for all of it.
osg::ref_ptr<osg::Geometry> lineGeometry(osg::Vec3Array* vertices, const osg::Vec4& colour) {
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array();
    colours->push_back(colour);
    geometry->setColorArray(colours, osg::Array::BIND_OVERALL);
    return geometry;
}

// Points on a circle of `radius` in the xy plane at height z, every `step` degrees from 0 up to 360 (excluded).
void addCircle(osg::Vec3Array* vertices, float radius, float z, int step) {
    // A step of 5 gives 72 points and a step of 90 gives 4, which the callers' draw arrays count
    // on. 360 is left out because a line loop closes itself. The step must be positive for the
    // loop to end.
    for (int degrees = 0; degrees < 360; degrees += step)
        vertices->push_back(osg::Vec3(radius * std::cos(iconRadians(degrees)), radius * std::sin(iconRadians(degrees)), z));
}

}  // namespace

IconRotatePoint::IconRotatePoint() {
    osg::ref_ptr<osg::ShapeDrawable> sphere = new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), kRadius));
    sphere->setColor(osg::Vec4(0, 1, 0, 1));
    sphere->setName(kName);
    mGeode = new osg::Geode();
    mGeode->setName(kName);
    mGeode->addDrawable(sphere);
    mGeode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    mAutoTransform = facingTransform();
    mAutoTransform->setName(kName);
    mAutoTransform->addChild(mGeode);
    setName(kName);
    addChild(mAutoTransform);
    // Blending takes its alpha from a constant, here 1 - 85/100 = 0.15, so the sphere's own alpha
    // of 1 does not count.
    setNodeTransparency(mAutoTransform, kTransparency, osg::StateAttribute::ON);
    // This changes child 0 of the group, so it must follow addChild; on a group without children
    // it does nothing.
    setDrawOnTop(this);
}

IconSpotLight::IconSpotLight() {
    constexpr float kRimRadius = 7.5f;
    constexpr float kConeHeight = 15.0f;
    constexpr float kArrowLength = 22.5f;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    vertices->push_back(osg::Vec3(0, 0, 0));
    // The strip runs to the tip at z -22.5, back to two barbs at -22.3 and to the tip again, which
    // closes the arrow head.
    vertices->push_back(osg::Vec3(0, 0, -kArrowLength));
    vertices->push_back(osg::Vec3(0, 0.1f, 0.2f - kArrowLength));
    vertices->push_back(osg::Vec3(0, -0.1f, 0.2f - kArrowLength));
    vertices->push_back(osg::Vec3(0, 0, -kArrowLength));
    addCircle(vertices, kRimRadius, -kConeHeight, 5);
    for (int degrees = 0; degrees < 360; degrees += 90) {
        vertices->push_back(osg::Vec3());
        vertices->push_back(osg::Vec3(kRimRadius * std::cos(iconRadians(degrees)),
                                      kRimRadius * std::sin(iconRadians(degrees)), -kConeHeight));
    }
    mGeometry = lineGeometry(vertices, osg::Vec4(1, 0, 0, 1));
    // Vertices 0-4 are the arrow, 5-76 the rim (360 / 5 = 72 points) and 77-84 the four sides,
    // each a pair starting at the apex.
    mGeometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, 5));
    mGeometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 5, 72));
    mGeometry->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 77, 8));
    mGeode = new osg::Geode();
    mGeode->addDrawable(mGeometry);
    mAutoTransform = facingTransform();
    mAutoTransform->addChild(mGeode);
    addChild(mAutoTransform);
    getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
}

IconPointLight::IconPointLight() {
    constexpr float kCircleRadius = 9.0f;
    constexpr float kRayLength = 15.0f;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    addCircle(vertices, kCircleRadius, 0.0f, 5);
    addCircle(vertices, 0.8f * kCircleRadius, 0.0f, 90);
    for (int degrees = 0; degrees < 360; degrees += 45) {
        vertices->push_back(osg::Vec3());
        vertices->push_back(
            osg::Vec3(kRayLength * std::cos(iconRadians(degrees)), kRayLength * std::sin(iconRadians(degrees)), 0));
    }
    mGeometry = lineGeometry(vertices, osg::Vec4(0.6f, 0.15f, 0.0f, 1.0f));
    // The circle takes vertices 0-71 and the square 72-75, so the rays start at 76: 360 / 45 = 8
    // rays of two vertices make 16.
    mGeometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, 72));
    mGeometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 72, 4));
    mGeometry->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 76, 16));
    mGeode = new osg::Geode();
    mGeode->addDrawable(mGeometry);
    mGeode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    mAutoTransform = facingTransform();
    mAutoTransform->addChild(mGeode);
    addChild(mAutoTransform);
}

BoneIcon::BoneIcon() {
    mEnds = new osg::Vec3Array(2);
    mLine = new osg::Geometry();
    mLine->setVertexArray(mEnds);
    mLine->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
    addDrawable(mLine);
}

void BoneIcon::BoneIcon_EH::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
    auto* icon = dynamic_cast<BoneIcon*>(node);
    if (!icon || !visitor || visitor->getVisitorType() != osg::NodeVisitor::UPDATE_VISITOR) return;
    if (!mBone || mBone->getNumParents() == 0 || !dynamic_cast<osg::MatrixTransform*>(mBone->getParent(0))) return;
    // The bone's matrix carries its own coordinates into its parent's, so the inverse gives the
    // parent's origin as seen from the bone: a bone moved by (3, 0, 0) puts the line's end at (-3,
    // 0, 0).
    const osg::Matrixd inverse = osg::Matrixd::inverse(mBone->getMatrix());
    (*icon->ends())[1] = inverse.preMult(osg::Vec3d());
    icon->ends()->dirty();
    // The geometry caches its bounds, and culling would go on using those of the old end.
    icon->line()->dirtyBound();
}

}  // namespace osgCore
