// The camera-path recorder on a viewer that is never realised, with a clock
// the test moves: frames are handed to the handler as the event traversal would.
#include "NotifyCapture.h"

#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/CameraPathHandler.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Drives a camera-path recorder through synthetic viewer events and checks when it samples, what
// it holds in memory and what it writes to disk. Each test sets the aux value of the shared status
// object, 1 to start and 2 to stop, or calls the recorder directly, then feeds frames that advance
// a fake clock. Results are read back from the in-memory path and from a file in the test folder.
// The recorder needs its view before frames arrive, so the set-up attaches it first.
class CameraPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        mViewer = new osgViewer::Viewer();
        // The camera looks along +y, and its x has fifteen significant digits so that a loss of
        // precision in the file shows up.
        mViewer->getCamera()->setViewMatrixAsLookAt(osg::Vec3d(1.23456789012345, -20, 5), osg::Vec3d(1.23456789012345, 0, 5),
                                                    osg::Vec3d(0, 0, 1));
        // The lambda reads the clock member at each call, so moving that member is enough to move
        // the recorder's time.
        mRecorder = new CameraPathHandler((mFolder / "path.txt").string(), 25.0f, [this] { return mNow; });
        mRecorder->setEnabled(true);
        mRecorder->setView(mViewer);
        mRecorder->setStatusControl(&mStatus);
    }
    // One event at the clock's time, then the clock moves on by `step`.
    bool event(osgGA::GUIEventAdapter::EventType type, double step = 0.0) {
        osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter();
        ea->setEventType(type);
        const bool handled = mRecorder->handle(*ea, *mViewer);
        mNow += step;
        return handled;
    }
    void frames(int count, double fps) {
        for (int i = 0; i < count; ++i) event(osgGA::GUIEventAdapter::FRAME, 1.0 / fps);
    }
    std::vector<double> times() const {
        std::vector<double> out;
        for (const auto& entry : mRecorder->path()->getTimeControlPointMap()) out.push_back(entry.first);
        return out;
    }
    // A final newline adds no extra line, so the count can be compared directly with the number of
    // points.
    size_t fileLines(const std::string& file) const {
        std::istringstream text(readTestFile(file));
        size_t lines = 0;
        for (std::string line; std::getline(text, line);) ++lines;
        return lines;
    }

    TestFolder mFolder;
    double mNow = 50.0;
    CHandleStatusControl mStatus;
    osg::ref_ptr<osgViewer::Viewer> mViewer;
    // Declared last and so released first, while the clock, status object and folder it was given
    // still exist.
    osg::ref_ptr<CameraPathHandler> mRecorder;
};

TEST_F(CameraPathTest, SteadyFrameRatesAreSampledEveryFourthOrSecondFrame) {
    struct Case {
        double fps;
        int every;
    };
    // Two seconds at 60 fps are 120 frames, and every fourth gives about 30 points 4/60 s apart;
    // at 25 fps, 50 frames give about 25 points 0.08 s apart.
    for (const Case c : {Case{60.0, 4}, Case{25.0, 2}}) {
        SCOPED_TRACE(c.fps);
        // Replaces the viewer and recorder so that the second rate starts with an empty path; the
        // clock simply runs on.
        SetUp();
        mStatus.SetAuxValue(1);
        frames(static_cast<int>(2 * c.fps), c.fps);
        const std::vector<double> sampled = times();
        ASSERT_GE(sampled.size(), 2u);
        // The tolerance of one point allows for the delay before the first sample.
        EXPECT_NEAR(static_cast<double>(sampled.size()), 2 * c.fps / c.every, 1.0);
        for (size_t i = 1; i < sampled.size(); ++i) EXPECT_NEAR(sampled[i] - sampled[i - 1], c.every / c.fps, 1e-9);
    }
}

TEST_F(CameraPathTest, TheFileHoldsEachPointWithFifteenDigitsAsItIsTaken) {
    NotifyCapture notices(osg::NOTICE);
    mStatus.SetAuxValue(1);
    EXPECT_FALSE(event(osgGA::GUIEventAdapter::PUSH));
    // The first frames add up the delay; the third samples.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(event(osgGA::GUIEventAdapter::FRAME, 0.04));
    ASSERT_EQ(mRecorder->path()->getTimeControlPointMap().size(), 1u);
    const std::string file = (mFolder / "path.txt").string();
    EXPECT_EQ(mRecorder->outputFile(), file);
    const std::string text = readTestFile(file);
    EXPECT_NE(text.find(" 1.23456789012345 -20 5 "), std::string::npos) << text;
    EXPECT_EQ(notices.messages().at(0).second, "Recording camera path to file " + file + "\n");

    // Recording is still on when the file is read again, so this passes only if points reach the
    // disk as they are taken.
    frames(20, 25.0);
    osg::ref_ptr<osg::AnimationPath> reread = new osg::AnimationPath();
    std::istringstream stream(readTestFile(file));
    reread->read(stream);
    const auto& written = reread->getTimeControlPointMap();
    const auto& held = mRecorder->path()->getTimeControlPointMap();
    ASSERT_EQ(written.size(), held.size());
    // Both maps are ordered by time and equal in size, so stepping them together pairs matching
    // points.
    for (auto w = written.begin(), h = held.begin(); w != written.end(); ++w, ++h) {
        EXPECT_NEAR(w->first, h->first, 1e-12);
        EXPECT_NEAR((w->second.getPosition() - h->second.getPosition()).length(), 0.0, 1e-12);
    }
}

TEST_F(CameraPathTest, AHeldStartGoesOnAndStopThenStartTruncates) {
    mStatus.SetAuxValue(1);
    frames(10, 25.0);
    const size_t first = times().size();
    const double firstTime = times().front();
    // The aux value is still 1 here; it must not count as a new start, or the first time would
    // change.
    frames(10, 25.0);
    EXPECT_GT(times().size(), first);
    EXPECT_EQ(times().front(), firstTime);

    mStatus.SetAuxValue(2);
    frames(10, 25.0);
    EXPECT_TRUE(mRecorder->stopped());
    EXPECT_FALSE(mRecorder->recording());
    const std::string file = (mFolder / "path.txt").string();
    EXPECT_EQ(fileLines(file), times().size());
    const size_t recorded = times().size();

    mStatus.SetAuxValue(1);
    frames(4, 25.0);
    EXPECT_LT(times().size(), recorded);
    // Path times count from the start of the recording: the clock is past 51 by now, yet the first
    // point is at 0.
    EXPECT_EQ(times().front(), 0.0);
    EXPECT_EQ(fileLines(file), times().size());
}

TEST_F(CameraPathTest, NumberedFilesAndARecorderWithoutFile) {
    mRecorder->setFileName((mFolder / "roam.path").string());
    mRecorder->setAutoIncrement(0);
    mRecorder->restartRecording();
    // The number goes before the extension with two digits, and each restart moves on to the next
    // file.
    EXPECT_EQ(mRecorder->outputFile(), (mFolder / "roam_00.path").string());
    mRecorder->restartRecording();
    EXPECT_EQ(mRecorder->outputFile(), (mFolder / "roam_01.path").string());
    EXPECT_TRUE(std::filesystem::exists(mFolder / "roam_00.path"));

    // A file that cannot be made, or none: the path is recorded in memory.
    for (const std::string& name : {(mFolder / "missing" / "x.path").string(), std::string()}) {
        SCOPED_TRACE(name);
        mRecorder->setFileName(name);
        mRecorder->setAutoIncrement(-1);
        // Starts recording directly, without an aux value from the status object.
        mRecorder->restartRecording();
        frames(4, 25.0);
        EXPECT_EQ(mRecorder->outputFile(), "");
        EXPECT_FALSE(times().empty());
    }
}

TEST_F(CameraPathTest, PathPointsAreEyeLookAtAndUpOfEachControlPoint) {
    mStatus.SetAuxValue(1);
    frames(5, 25.0);
    const size_t n = times().size();
    ASSERT_GT(n, 0u);
    KtArray<RkGePoint> points;
    // A point already in the array shows that results are appended: it stays at index 0 and each
    // control point adds three entries after it.
    points.append(RkGePoint(9, 9, 9));
    EXPECT_TRUE(mRecorder->getPathPoints(points));
    ASSERT_EQ(points.length(), static_cast<int32_t>(1 + 3 * n));
    EXPECT_NEAR(points[1].distanceTo(RkGePoint(1.23456789012345, -20, 5)), 0.0, 1e-9);
    // The look-at point lies one unit from the eye along the view direction, y -20 to -19, not at
    // the original target y 0, because a view matrix does not keep that distance.
    EXPECT_NEAR(points[2].distanceTo(RkGePoint(1.23456789012345, -19, 5)), 0.0, 1e-9);
    EXPECT_NEAR(points[3].distanceTo(RkGePoint(0, 0, 1)), 0.0, 1e-9);
}

TEST_F(CameraPathTest, NothingHappensWhileOffOrWithoutView) {
    // The start request is present throughout, so only the disabled state or the absent view can
    // keep the recorder idle.
    mStatus.SetAuxValue(1);
    mRecorder->setEnabled(false);
    EXPECT_FALSE(event(osgGA::GUIEventAdapter::FRAME, 0.04));
    mRecorder->setEnabled(true);
    mRecorder->setView(nullptr);
    EXPECT_FALSE(event(osgGA::GUIEventAdapter::FRAME, 0.04));
    EXPECT_FALSE(mRecorder->recording());
    KtArray<RkGePoint> points;
    EXPECT_FALSE(mRecorder->getPathPoints(points));
}

}  // namespace
