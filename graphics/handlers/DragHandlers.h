#pragma once

#include "graphics/handlers/BaseHandler.h"

#include <osg/ClipNode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osgManipulator/RotateCylinderDragger>
#include <osgManipulator/TabBoxTrackballDragger>

class RkDbEntity;

// Turns the model's section (clip) box on and off by the status control's
// clip-box state: at state 1 (once per start) six clip planes are put 0.1
// model units outside the bounds of the scene content, clip-node culling is
// switched off and the box dragger is sized over the box and shown; at
// state 3 the clip transform goes back to identity and the dragger is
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
