#include "graphics/handlers/DragHandlers.h"

#include "database/HvApInterface.h"
#include "database/KtDbTypes.h"
#include "database/RkDbEntity.h"
#include "geometry/RkGeMatrix.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/ScenePicks.h"
#include "runtime/HvEdCommandLine.h"

#include <osg/ComputeBoundsVisitor>

DragCliphandler::DragCliphandler(osgViewer::Viewer* kernel, osg::Group* sceneRoot,
                                 osgManipulator::TabBoxTrackballDragger* boxDragger, osg::ClipNode* clipNode)
    : BaseHandler(kernel), mSceneRoot(sceneRoot), mBoxDragger(boxDragger), mClipNode(clipNode) {}

DragCliphandler::~DragCliphandler() = default;

bool DragCliphandler::handle(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter& aa) {
    if (!mEnabled || !mKernel || !mSceneRoot || !mClipNode || !mStatusControl || !mBoxDragger) return false;
    const int state = mStatusControl->GetClipBoxState();
    // The box and its cut show, or go, with the frame of the first event
    // after the request, whatever event that is.
    if (state == kClipEnd) {
        if (mBoxDragger->getNodeMask() != 0) aa.requestRedraw();
        endClipping();
    } else if (!mStarted && state == kClipStart) {
        startClipping();
        aa.requestRedraw();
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
    // Nothing is cut once clipping ends, whatever the model becomes: planes
    // left around the model as it was would cut what later grows or moves
    // beyond them. The next start puts new ones around the model.
    while (mClipNode->getNumClipPlanes() > 0) mClipNode->removeClipPlane(0u);
    mBoxDragger->setNodeMask(0);
    mStarted = false;
}

DragHandler::DragHandler(osgViewer::Viewer* kernel, osg::Group* hostGroup)
    : BaseHandler(kernel), mHostGroup(hostGroup), mPreviewTransform(new osg::MatrixTransform()),
      mGuideGeometry(new osg::Geometry()) {
    refreshGuide();
}

DragHandler::~DragHandler() = default;

bool DragHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
    if (!actsInMode(CHandleStatusControl::kDragEntity)) return false;
    if (mStatusControl->GetClipBoxState() == DragCliphandler::kClipEnd) {
        reset();
        return false;
    }
    switch (ea.getEventType()) {
    case osgGA::GUIEventAdapter::PUSH: push(ea); break;
    case osgGA::GUIEventAdapter::RELEASE: release(); break;
    case osgGA::GUIEventAdapter::DRAG: drag(ea, aa); break;
    default: break;
    }
    return false;
}

void DragHandler::reset() {
    if (mPreviewTransform->getNumChildren() == 0) return;
    if (mHostGroup) {
        mHostGroup->removeChild(mPreviewTransform);
        if (mRotateDragger) mHostGroup->removeChild(mRotateDragger);
    }
    mRotateDragger = nullptr;
    mAttached = false;
    mGuidePoint0 = osg::Vec3f();
    mGuidePoint1 = osg::Vec3f();
    refreshGuide();
}

void DragHandler::push(const osgGA::GUIEventAdapter& ea) {
    if (ea.getButtonMask() != osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON) return;
    if (isPointerOverEmpty(ea, mKernel)) return;
    if (mStatusControl->GetClipBoxState() != DragCliphandler::kClipStart) return;
    if (!mRotateDragger) {
        mRotateDragger = new osgManipulator::RotateCylinderDragger();
        mRotateDragger->setupDefaultGeometry();
    }
    if (!mAttached && mHostGroup) {
        mHostGroup->addChild(mPreviewTransform);
        mHostGroup->addChild(mRotateDragger);
        mAttached = true;
    }
    mPreviewTransform->setMatrix(osg::Matrixd::identity());
    RkDbEntity* picked = nullptr;
    if (dragPreviewPick(mKernel, ea, mHostGroup.get(), mPreviewTransform.get(), mRotateDragger.get(), picked)) {
        mPickedId = picked->objectId();
        mLastMatrix.makeIdentity();
    }
}

void DragHandler::release() {
    if (mStatusControl->GetClipBoxState() != DragCliphandler::kClipStart || mPickedId.isPtNULL()) return;
    const osg::Matrixd moved = mPreviewTransform->getMatrix();
    if (moved == mLastMatrix) return;
    if (mPreviewTransform->getNumChildren() > 0) mPreviewTransform->getChild(0)->setNodeMask(0);
    // Only the change of translation reaches the entity: the dragger's
    // turn is a preview.
    const osg::Vec3d shift = moved.getTrans() - mLastMatrix.getTrans();
    RkGeMatrix change;
    change.setTranslation(RkGeVector(shift.x(), shift.y(), shift.z()));
    mLastMatrix = moved;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbObject(object, mPickedId, KtDb::kForWrite, false) == Vand::eOk && object) {
        // A moved entity is closed as the entity it is, so that it joins the
        // modified entities the scene draws anew; closed as a mere object the
        // scene would only refresh its look and show it where it was.
        if (auto* entity = dynamic_cast<RkDbEntity*>(object)) {
            entity->transformBy(change);
            entity->close();
        } else {
            object->close();
        }
    }
    if (!mLastMatrix.isIdentity()) hvedCommand(L"redrawall");
}

void DragHandler::drag(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
    if (mPreviewTransform->getNumChildren() > 0) mPreviewTransform->getChild(0)->setNodeMask(1);
    if (mRotateDragger) static_cast<osgManipulator::Dragger*>(mRotateDragger.get())->handle(ea, aa);
    refreshGuide();
}

void DragHandler::refreshGuide() {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array(4);
    (*vertices)[0] = mGuidePoint0;
    (*vertices)[1] = mGuidePoint1;
    mGuideGeometry->setVertexArray(vertices);
    mGuideGeometry->dirtyDisplayList();
}
