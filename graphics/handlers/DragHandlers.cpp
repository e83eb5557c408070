#include "graphics/handlers/DragHandlers.h"

#include "graphics/handlers/CHandleStatusControl.h"

#include <osg/ComputeBoundsVisitor>

DragCliphandler::DragCliphandler(osgViewer::Viewer* kernel, osg::Group* sceneRoot,
                                 osgManipulator::TabBoxTrackballDragger* boxDragger, osg::ClipNode* clipNode)
    : BaseHandler(kernel), mSceneRoot(sceneRoot), mBoxDragger(boxDragger), mClipNode(clipNode) {}

DragCliphandler::~DragCliphandler() = default;

bool DragCliphandler::handle(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) {
    if (!mEnabled || !mKernel || !mSceneRoot || !mClipNode || !mStatusControl || !mBoxDragger) return false;
    const int state = mStatusControl->GetClipBoxState();
    if (state == kClipEnd) {
        endClipping();
    } else if (!mStarted && state == kClipStart) {
        startClipping();
    }
    return false;
}

void DragCliphandler::startClipping() {
    mStarted = true;
    osg::ComputeBoundsVisitor bounds(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    mSceneRoot->accept(bounds);
    const osg::BoundingBox& model = bounds.getBoundingBox();
    // An empty scene has no bounds: the box then lies around the origin.
    const osg::Vec3d low = model.valid() ? osg::Vec3d(model._min) : osg::Vec3d();
    const osg::Vec3d high = model.valid() ? osg::Vec3d(model._max) : osg::Vec3d();
    const osg::Vec3d margin(kClipMargin, kClipMargin, kClipMargin);
    const osg::BoundingBox box(osg::Vec3f(low - margin), osg::Vec3f(high + margin));
    mClipNode->createClipBox(box, 0);
    mClipNode->setCullingActive(false);
    mBoxDragger->setMatrix(osg::Matrix::scale(box.xMax() - box.xMin(), box.yMax() - box.yMin(),
                                              box.zMax() - box.zMin()) *
                           osg::Matrix::translate(box.center()));
    mClipNode->setNodeMask(1);
    mBoxDragger->setNodeMask(1);
}

void DragCliphandler::endClipping() {
    if (mBoxDragger->getNodeMask() == 0) return;
    mClipTransform = mClipNode->getNumParents() > 0
                         ? dynamic_cast<osg::MatrixTransform*>(mClipNode->getParent(0))
                         : nullptr;
    if (mClipTransform) mClipTransform->setMatrix(osg::Matrix::identity());
    mBoxDragger->setNodeMask(0);
    mStarted = false;
}
