// Recording with the real graphics library: an off-screen view
// of a document drawn on an X11 window. Needs an X server.
#include "graphics/tests/GraphicsTestSupport.h"

#include "graphics/gs_osg/RkGsOsgModel.h"

#include "database/HvDbCmColor.h"
#include "database/HvGsInterface.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"
#include "database/RkGsView.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "database/HvDbDatabase.h"
#include "modules/timeaxis/BmpImage.h"
#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvSceneManager.h"
#include "modules/timeaxis/HvTimeAxis.h"
#include "modules/timeaxis/VideoDerive.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"
#include "shapes/HvSpBox.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A mapped window of its own display connection for the document's view.
class CaptureTestWindow {
public:
    CaptureTestWindow() : mDisplay(XOpenDisplay(nullptr)) {
        if (!mDisplay) return;
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 320, 240, 0, 0, 0);
        XMapWindow(mDisplay, mWindow);
        XSync(mDisplay, False);
    }
    ~CaptureTestWindow() {
        if (!mDisplay) return;
        XDestroyWindow(mDisplay, mWindow);
        XCloseDisplay(mDisplay);
    }
    bool valid() const { return mDisplay != nullptr; }
    void* handle() const { return reinterpret_cast<void*>(mWindow); }

private:
    Display* mDisplay;
    Window mWindow = 0;
};

class VistacoreCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mWindow.valid());
        mSession = std::make_unique<ModelSession>(renderModelProgram(), mWindow.handle());
        ASSERT_TRUE(mSession->ready()) << mSession->error();
        auto* box = new HvSpBox();
        box->LengthX(2);
        box->LengthY(2);
        box->LengthZ(2);
        box->setColor(HvDbCmColor(255, 0, 0));
        box->ChangeAttribute(1);
        ASSERT_EQ(mSession->database()->addKtDbEntity(box), Vand::eOk);
        mBox = box->objectId();
        box->close();
    }
    void TearDown() override { mSession.reset(); }

    // The view of the document's window.
    static RkGsView* documentView() {
        RkGsManager* manager = hvgsGetGsManager(nullptr);
        return manager && manager->device() ? manager->device()->viewAt(0) : nullptr;
    }

    CaptureTestWindow mWindow;
    std::unique_ptr<ModelSession> mSession;
    DbObjectId mBox;
};

// The capture run writes one picture per play position through the real
// off-screen view: JPEG files, although the view's context has alpha.
TEST_F(VistacoreCaptureTest, CaptureWritesAJpegPerPosition) {
    TestFolder work;
    HvSceneManager manager;
    auto* axis = new HvTimeAxis();
    ASSERT_TRUE(manager.AddTimeAxis(axis));
    manager.SetCurrentTimeAxis(0);
    ASSERT_TRUE(manager.AddAction(new HvAction()));
    manager.SetCurrentAction(0);
    HvDbObjectIdArray ids;
    ids.append(mBox);
    ASSERT_NE(manager.InsertCrucialFrame(3), nullptr);
    ASSERT_TRUE(manager.BindFrameData(3, ids, true, false, 10));
    manager.Pretreatment();
    manager.SetCaptureFolder(work / "capture");
    EXPECT_TRUE(manager.PreDeriveVideo(1000));
    for (const char* name : {"temp-0.jpeg", "temp-1.jpeg", "temp-2.jpeg"}) {
        const std::string bytes = readTestFile(work / "capture" / name);
        ASSERT_GT(bytes.size(), 2u) << name;
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF) << name;
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8) << name;
    }
}

TEST_F(VistacoreCaptureTest, TheRecorderWritesBitmapsOfTheOffscreenSizeAndAVideo) {
    TestFolder work;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    auto recorder = std::make_unique<VideoDerive>(work / "images");
    ASSERT_TRUE(recorder->IsActive());
    recorder->Update(kCommandFramePlayed, nullptr);
    recorder->Update(kCommandFramePlayed, nullptr);
    BmpImage image;
    std::string error;
    EXPECT_TRUE(BmpImage::read(recorder->GetImageFolder() / "temp-1.bmp", image, error)) << error;
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 768);
    recorder.reset();
    std::filesystem::current_path(old);
    // Two frames of the rendered picture, compressed: the headers (before
    // any frame) say so.
    const std::string avi = readTestFile(work / "result.avi");
    EXPECT_EQ(avi.substr(0, 4), "RIFF");
    const size_t strh = avi.find("strh");
    ASSERT_NE(strh, std::string::npos);
    EXPECT_EQ(avi.substr(strh + 12, 4), "MSVC");
    const size_t dmlh = avi.find("dmlh");
    ASSERT_NE(dmlh, std::string::npos);
    EXPECT_EQ(avi.substr(dmlh + 8, 4), std::string("\x02\0\0\0", 4)) << "the frames of the whole file";
}

// The recorder's off-screen view is given the document's model: the
// document's window keeps showing the model, and the recorded picture shows
// it too (not an empty scene of the background colour alone).
TEST_F(VistacoreCaptureTest, RecordingLeavesTheDocumentViewItsSceneAndPicturesTheModel) {
    mSession->handOver();
    osg::Group* documentScene = mSession->model()->GetGsModelRoot();
    ASSERT_NE(documentScene, nullptr);
    const unsigned shown = documentScene->getNumChildren();
    ASSERT_GT(shown, 0u) << "the box's node hangs below the document's scene";
    ASSERT_NE(documentView(), nullptr);
    documentView()->setView(RkGePoint(6, 5, 8), RkGePoint(0, 0, 0), RkGeVector(0, 0, 1), 0, 0, 1);

    TestFolder work;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    {
        VideoDerive recorder(work / "images");
        ASSERT_TRUE(recorder.IsActive());
        EXPECT_EQ(mSession->model()->GetGsModelRoot(), documentScene);
        EXPECT_EQ(documentScene->getNumChildren(), shown);
        recorder.Update(kCommandFramePlayed, nullptr);
        BmpImage image;
        std::string error;
        ASSERT_TRUE(BmpImage::read(recorder.GetImageFolder() / "temp-0.bmp", image, error)) << error;
        ASSERT_GE(image.pixels.size(), 3u);
        size_t differing = 0;
        for (size_t i = 3; i + 2 < image.pixels.size(); i += 3)
            if (std::memcmp(&image.pixels[i], &image.pixels[0], 3) != 0) ++differing;
        EXPECT_GT(differing, 0u) << "the picture holds the background colour alone";
    }
    std::filesystem::current_path(old);
    // The recorder's view is gone; the document's scene is as it was.
    EXPECT_EQ(mSession->model()->GetGsModelRoot(), documentScene);
    EXPECT_EQ(documentScene->getNumChildren(), shown);
}

// The recorder's view looks where the document's view looks: the box in the
// middle of the document's view is in the middle of the recorded picture, and
// a document view turned away from it records no box there.
TEST_F(VistacoreCaptureTest, TheRecordingTakesTheCameraOfTheDocumentView) {
    mSession->handOver();
    RkGsView* view = documentView();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        RkGePoint target;
        RkGeVector up;
        bool boxInTheMiddle;
    };
    // Each up vector stands across its line of sight (one along it gives no camera).
    const Case cases[] = {
        {"looking at the box", RkGePoint(0, 0, 0), RkGeVector(0, 1, 0), true},
        {"looking away from the box", RkGePoint(0, 30, 12), RkGeVector(0, 0, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(view->setView(RkGePoint(0, 0, 12), c.target, c.up, 0, 0, 1), 0);
        TestFolder work;
        const std::filesystem::path old = std::filesystem::current_path();
        std::filesystem::current_path(work.path());
        BmpImage image;
        std::string error;
        {
            VideoDerive recorder(work / "images");
            ASSERT_TRUE(recorder.IsActive());
            recorder.Update(kCommandFramePlayed, nullptr);
            EXPECT_TRUE(BmpImage::read(recorder.GetImageFolder() / "temp-0.bmp", image, error)) << error;
        }
        std::filesystem::current_path(old);
        ASSERT_EQ(image.pixels.size(), image.rowBytes() * static_cast<size_t>(image.height));
        const size_t middle = image.rowBytes() * static_cast<size_t>(image.height / 2) + 3 * static_cast<size_t>(image.width / 2);
        // Blue, green, red, as the bitmap stores them.
        const int blue = image.pixels[middle], green = image.pixels[middle + 1], red = image.pixels[middle + 2];
        EXPECT_EQ(red - std::max(green, blue) > 60, c.boxInTheMiddle)
            << "middle pixel " << red << "," << green << "," << blue;
    }
}

}  // namespace
