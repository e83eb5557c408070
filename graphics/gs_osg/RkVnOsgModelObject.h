#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/ClipNode>
#include <osg/Group>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osgFX/Scribe>
#include <osgManipulator/TabBoxTrackballDragger>

#include <string>

// The scene roots of one view kernel:
//
//   "mRoot"
//   ├ "clipped_subgraph"      shares the clip node's state set, so clip planes cut the scene
//   │ └ "secondroot"          the scene content: the graphics model hangs its groups here
//   │   └ "scribe"
//   ├ dragger                 the clip box's dragger, hidden (node mask 0)
//   ├ clip transform
//   │ └ clip node
//   ├ "axesballs"             the rotation-point icon, hidden (node mask 0)
//   ├ overlay transform
//   └ manipulator group
//
// The kernel adds its cameras, head-up axes and sky box to the root later.
class VISTACORE_API RkVnOsgModelObject {
public:
    static constexpr unsigned int kAllDraggerCommands = 0x8ffffff;
    static constexpr unsigned int kDraggerActivationModifiers = 12;  // either Ctrl key
    static constexpr int kDraggerActivationKey = 'a';
    // The node-mask bit that the clip box dragger's picks look for. Every
    // node carries it unless a node clears it to stay out of those picks.
    static constexpr unsigned int kDraggerPickMask = 1u;

    // `owner` is kept and never read; `blockImage` (a UTF-8 path) names the
    // picture that starts the capture image, read as a project's pictures are
    // (none when empty, not an allowed picture kind, unreadable or damaged).
    RkVnOsgModelObject(void* owner, const std::string& blockImage);
    virtual ~RkVnOsgModelObject();
    RkVnOsgModelObject(const RkVnOsgModelObject&) = delete;
    RkVnOsgModelObject& operator=(const RkVnOsgModelObject&) = delete;

    osg::Group* root() const { return mRoot.get(); }
    osg::Group* sceneGroup() const { return mSceneGroup.get(); }
    osg::Image* captureImage() const { return mCaptureImage.get(); }
    osgFX::Scribe* scribe() const { return mScribe.get(); }
    osgManipulator::TabBoxTrackballDragger* dragger() const { return mDragger.get(); }
    osg::MatrixTransform* clipTransform() const { return mClipTransform.get(); }
    osg::ClipNode* clipNode() const { return mClipNode.get(); }
    osg::Group* clippedGroup() const { return mClippedGroup.get(); }
    osg::MatrixTransform* axesBalls() const { return mAxesBalls.get(); }
    osg::MatrixTransform* overlayTransform() const { return mOverlayTransform.get(); }
    osg::Group* manipulatorGroup() const { return mManipulatorGroup.get(); }

private:
    void* mOwner;
    osg::ref_ptr<osg::Group> mRoot;
    osg::ref_ptr<osg::Group> mSceneGroup;
    osg::ref_ptr<osg::Image> mCaptureImage;
    osg::ref_ptr<osgFX::Scribe> mScribe;
    osg::ref_ptr<osgManipulator::TabBoxTrackballDragger> mDragger;
    osg::ref_ptr<osg::MatrixTransform> mClipTransform;
    osg::ref_ptr<osg::ClipNode> mClipNode;
    osg::ref_ptr<osg::Group> mClippedGroup;
    osg::ref_ptr<osg::MatrixTransform> mAxesBalls;
    osg::ref_ptr<osg::MatrixTransform> mOverlayTransform;
    osg::ref_ptr<osg::Group> mManipulatorGroup;
};
