#pragma once

#include "graphics/handlers/BaseHandler.h"

#include <osg/ClipNode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osgManipulator/RotateCylinderDragger>
#include <osgManipulator/TabBoxTrackballDragger>

#include "database/DbObjectId.h"

// Turns the model's section (clip) box on and off by the status control's
// clip-box state: at state 1 (once per start) six clip planes are put 0.1
// model units outside the bounds of the scene content, clip-node culling is
// switched off and the box dragger is sized over the box and shown; at
// state 3 the clip transform goes back to identity, the clip planes go (so
// nothing is cut, however the model changes afterwards) and the dragger is
// hidden. The nodes belong to the view's model object. Never consumes an event.
class VISTACORE_API DragCliphandler : public BaseHandler {
public:
    static constexpr int kClipStart = 1;
    static constexpr int kClipEnd = 3;
    static constexpr double kClipMargin = 0.1;

    DragCliphandler(osgViewer::Viewer* kernel, osg::Group* sceneRoot,
                    osgManipulator::TabBoxTrackballDragger* boxDragger, osg::ClipNode* clipNode);

    // Whether a clip box is active.
    bool started() const { return mStarted; }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using BaseHandler::handle;

protected:
    ~DragCliphandler() override;

private:
    void startClipping();
    void endClipping();

    osg::Group* mSceneRoot;
    osgManipulator::TabBoxTrackballDragger* mBoxDragger;
    osg::ClipNode* mClipNode;
    bool mStarted = false;
    osg::MatrixTransform* mClipTransform = nullptr;
};

// Moves one picked entity by dragging a preview: while the operation mode
// is 15 and the clip-box state 1, a left push on an entity puts a copy of
// its node under the preview transform and a rotate-cylinder dragger around
// it, both hung under the host group; a drag passes the event to the
// dragger; the release writes the change of the preview's translation since
// the last release into the entity and runs "redrawall". State 3 takes the
// preview and the dragger down. Never consumes an event.
class VISTACORE_API DragHandler : public BaseHandler {
public:
    DragHandler(osgViewer::Viewer* kernel, osg::Group* hostGroup);

    osg::MatrixTransform* previewTransform() const { return mPreviewTransform.get(); }
    osgManipulator::RotateCylinderDragger* rotateDragger() const { return mRotateDragger.get(); }
    // The guide geometry whose four vertices (the two guide points first) a drag refreshes.
    osg::Geometry* guideGeometry() const { return mGuideGeometry.get(); }
    bool attached() const { return mAttached; }
    // The picked entity, kept by id so that one erased or freed since the
    // pick is never touched.
    const DbObjectId& pickedEntity() const { return mPickedId; }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using BaseHandler::handle;

protected:
    ~DragHandler() override;

private:
    void reset();
    void push(const osgGA::GUIEventAdapter& ea);
    void release();
    void drag(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
    void refreshGuide();

    osg::ref_ptr<osg::Group> mHostGroup;
    osg::ref_ptr<osg::MatrixTransform> mPreviewTransform;
    osg::ref_ptr<osgManipulator::RotateCylinderDragger> mRotateDragger;
    DbObjectId mPickedId;
    bool mAttached = false;
    osg::Matrixd mLastMatrix;
    osg::ref_ptr<osg::Geometry> mGuideGeometry;
    osg::Vec3f mGuidePoint0;
    osg::Vec3f mGuidePoint1;
};
