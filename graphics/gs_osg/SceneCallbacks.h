#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Camera>
#include <osg/Image>
#include <osg/NodeCallback>
#include <osg/observer_ptr>

#include <mutex>
#include <string>

// Keeps a camera of the view kernel in step with the main camera during the
// update traversal: the background block camera ("BlkCamera") shares the
// main camera's viewport; a camera named "MainCamera" hands its view to the
// followed camera. Any other camera is only traversed.
class VISTACORE_API CameraNodeCallback : public osg::NodeCallback {
public:
    explicit CameraNodeCallback(osg::Camera* followed) : mFollowed(followed) {}
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

private:
    osg::observer_ptr<osg::Camera> mFollowed;
};

// The final draw callback of the main camera that reads the window back into
// an image and writes it to a file. A capture is armed for one draw: the
// draw that captures disarms it. The kernel arms it from the UI thread; the
// draw runs where the frame is drawn.
class VISTACORE_API WindowCaptureCallback : public osg::Camera::DrawCallback {
public:
    // Captures into `image`, or into a new image when null.
    explicit WindowCaptureCallback(osg::Image* image = nullptr);

    // Arms (true) or disarms the capture of the next draw.
    void setCaptureFlag(bool capture);
    bool captureFlag() const;
    // The buffer the kernel expects the picture in (GL_FRONT or GL_BACK);
    // the read takes the camera's own read buffer.
    void setReadBuffer(GLenum buffer);
    // The file the next capture writes (UTF-8; its extension chooses the
    // format); empty: the image is only read back.
    void setFileName(const std::string& name);
    // Whether the last capture wrote its file.
    bool lastCaptureWritten() const;
    // The image of the last capture.
    osg::Image* image() const { return mImage.get(); }

    void operator()(osg::RenderInfo& renderInfo) const override;

private:
    mutable std::mutex mMutex;
    GLenum mReadBuffer = GL_BACK;
    std::string mFileName;
    osg::ref_ptr<osg::Image> mImage;
    mutable bool mCapture = false;
    mutable bool mWritten = false;
};
