/*
 * Two scene graph callbacks: one copies viewport or view between cameras on each update traversal,
 * the other reads pixels back after a draw. The capture's flag, file name and result share one
 * mutex, so setters called from another thread meet the draw only between captures. Set the file
 * name before arming, since the next draw may take the capture at once.
 */
#include "graphics/gs_osg/SceneCallbacks.h"

#include "graphics/gs_osg/SceneFiles.h"
#include "platform/os/Folders.h"

#include <osg/GraphicsContext>
#include <osg/Viewport>

void CameraNodeCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
    auto* camera = dynamic_cast<osg::Camera*>(node);
    osg::ref_ptr<osg::Camera> followed;
    // The lock holds the followed camera alive for this call; once it has been deleted, only the
    // traversal remains.
    if (camera && mFollowed.lock(followed)) {
        if (camera->getName() == "BlkCamera") {
            camera->setViewport(followed->getViewport());
        } else if (camera->getName() == "MainCamera") {
            osg::Vec3f eye, centre, up;
            camera->getViewMatrixAsLookAt(eye, centre, up, 1.0f);
            followed->setViewMatrixAsLookAt(eye, centre, up);
        }
    }
    // Runs for every node, as nested callbacks and children are updated only through it.
    traverse(node, visitor);
}

WindowCaptureCallback::WindowCaptureCallback(osg::Image* image) : mImage(image ? image : new osg::Image()) {}

void WindowCaptureCallback::setCaptureFlag(bool capture) {
    std::lock_guard<std::mutex> lock(mMutex);
    mCapture = capture;
    // An armed capture that no draw takes writes nothing.
    if (capture) mWritten = false;
}

bool WindowCaptureCallback::captureFlag() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCapture;
}

void WindowCaptureCallback::setReadBuffer(GLenum buffer) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReadBuffer = buffer;
}

void WindowCaptureCallback::setFileName(const std::string& name) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFileName = name;
}

bool WindowCaptureCallback::lastCaptureWritten() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mWritten;
}

void WindowCaptureCallback::operator()(osg::RenderInfo& renderInfo) const {
    std::lock_guard<std::mutex> lock(mMutex);
    osg::GraphicsContext* context = renderInfo.getState() ? renderInfo.getState()->getGraphicsContext() : nullptr;
    const osg::GraphicsContext::Traits* traits = context ? context->getTraits() : nullptr;
    // Without a graphics context the capture stays armed for a later draw.
    if (!traits || !mCapture) return;
    // Disarmed before the size check and the read, so a capture that fails is not retried on every
    // frame.
    mCapture = false;
    mWritten = false;
    // The camera's own part of the context: a window may hold several views.
    int x = 0, y = 0, width = traits->width, height = traits->height;
    const osg::Camera* camera = renderInfo.getCurrentCamera();
    if (const osg::Viewport* viewport = camera ? camera->getViewport() : nullptr) {
        x = static_cast<int>(viewport->x());
        y = static_cast<int>(viewport->y());
        width = static_cast<int>(viewport->width());
        height = static_cast<int>(viewport->height());
    }
    if (width <= 0 || height <= 0) return;
    const GLenum format = traits->alpha > 0 ? GL_RGBA : GL_RGB;
    // Packing of 1 leaves rows unpadded: 5 RGB pixels take 15 bytes, not 16.
    mImage->readPixels(x, y, width, height, format, GL_UNSIGNED_BYTE, 1);
    if (mFileName.empty()) return;
    mWritten = writeImageFile(*mImage, platform::pathFromText(mFileName));
}
