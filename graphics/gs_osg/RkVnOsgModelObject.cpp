#include "graphics/gs_osg/RkVnOsgModelObject.h"

#include "graphics/gs_osg/ClipBoxDragger.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "graphics/handlers/SceneIcons.h"

#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"

#include <osg/LightModel>

namespace {

// The picture a user named for the capture image (a UTF-8 path), read as
// every picture of a project is: an allowed kind, within the size cap, its
// structure checked before the reader decodes it; null otherwise.
osg::ref_ptr<osg::Image> blockPicture(const std::string& path) {
    std::string bytes;
    if (!scenefiles::isAllowed(scenefiles::FileKind::kImage, path) ||
        !platform::readFileBytes(platform::pathFromText(path), bytes, scenefiles::kMaxFileBytes) || bytes.empty())
        return nullptr;
    return scenefiles::decodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path);
}

osg::ref_ptr<osg::Group> namedRoot(const char* name) {
    osg::ref_ptr<osg::Group> group = new osg::Group();
    group->setName(name);
    return group;
}

// Two-sided lighting with a local viewer, and all eight OpenGL lights on.
void lightSceneContent(osg::Group* group) {
    osg::StateSet* state = group->getOrCreateStateSet();
    osg::ref_ptr<osg::LightModel> model = new osg::LightModel();
    model->setTwoSided(true);
    model->setLocalViewer(true);
    state->setAttribute(model, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    state->setMode(GL_LIGHTING, osg::StateAttribute::ON);
    for (int light = 0; light < 8; ++light) state->setMode(GL_LIGHT0 + light, osg::StateAttribute::ON);
}

}  // namespace

RkVnOsgModelObject::RkVnOsgModelObject(void* owner, const std::string& blockImage) : mOwner(owner) {
    mRoot = namedRoot("mRoot");
    mSceneGroup = namedRoot("secondroot");
    lightSceneContent(mSceneGroup);
    if (!blockImage.empty()) mCaptureImage = blockPicture(blockImage);

    mScribe = new osgFX::Scribe();
    mScribe->setName("scribe");
    mSceneGroup->addChild(mScribe);

    mClipTransform = new osg::MatrixTransform();
    mClipNode = new osg::ClipNode();
    mDragger = new ClipBoxDragger();
    mClippedGroup = new osg::Group();
    mClippedGroup->addChild(mSceneGroup);
    mClipTransform->addChild(mClipNode);
    // The clip node and the clipped group share one state set: the clip
    // planes given to the clip node cut the whole scene.
    mClippedGroup->setStateSet(mClipNode->getOrCreateStateSet());
    mClippedGroup->setName("clipped_subgraph");
    mRoot->addChild(mClippedGroup);
    mRoot->addChild(mDragger);
    mRoot->addChild(mClipTransform);

    mDragger->setupDefaultGeometry();
    mDragger->addTransformUpdating(mClipTransform, kAllDraggerCommands);
    mDragger->setHandleEvents(true);
    mDragger->setActivationModKeyMask(kDraggerActivationModifiers);
    mDragger->setActivationKeyEvent(kDraggerActivationKey);
    mDragger->setIntersectionMask(kDraggerPickMask);
    mDragger->setNodeMask(0);

    mAxesBalls = new osg::MatrixTransform();
    mAxesBalls->addChild(new osgCore::IconRotatePoint());
    mAxesBalls->setName("axesballs");
    mAxesBalls->setNodeMask(0);
    mRoot->addChild(mAxesBalls);

    mOverlayTransform = new osg::MatrixTransform();
    mRoot->addChild(mOverlayTransform);
    mManipulatorGroup = new osg::Group();
    mRoot->addChild(mManipulatorGroup);
}

RkVnOsgModelObject::~RkVnOsgModelObject() = default;
