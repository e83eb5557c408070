// Path following: route files become timed camera paths, path files are
// written and read back, and the follow requests drive the path manipulator
// (events with explicit times, handed over as the event traversal would).
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/TravelFollowHandler.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Where a camera with this rotation looks (its local −z).
osg::Vec3d lookDirection(const osg::Quat& rotation) { return rotation * osg::Vec3d(0, 0, -1); }

class TravelFollowTest : public ::testing::Test {
protected:
    void SetUp() override {
        mViewer = new osgViewer::Viewer();
        mManipulator = new CustomAnimationPathManipulator();
        mFollow = new TravelFollowHandler(mViewer, mManipulator);
        mFollow->setEnabled(true);
        mFollow->setStatusControl(&mStatus);
        mStatus.SetManipulatorMode(TravelFollowHandler::kFollowMode);
    }
    std::string routeFile(std::string_view text) {
        const std::filesystem::path file = mFolder / "route.txt";
        writeTestFile(file, text);
        return file.string();
    }
    std::vector<std::pair<double, osg::AnimationPath::ControlPoint>> controlPoints() const {
        const auto& map = mFollow->path()->getTimeControlPointMap();
        return {map.begin(), map.end()};
    }
    // An event at `time` to the handler, then a frame to the manipulator.
    void at(double time, int request) {
        mStatus.SetFollowState(request);
        osg::ref_ptr<osgGA::GUIEventAdapter> event = new osgGA::GUIEventAdapter();
        event->setEventType(osgGA::GUIEventAdapter::FRAME);
        event->setTime(time);
        EXPECT_FALSE(mFollow->handle(*event, *mViewer));
        EXPECT_FALSE(mManipulator->handle(*event, *mViewer));
    }
    osg::Vec3d cameraAt() const { return mManipulator->getMatrix().getTrans(); }

    TestFolder mFolder;
    CHandleStatusControl mStatus;
    osg::ref_ptr<osgViewer::Viewer> mViewer;
    osg::ref_ptr<CustomAnimationPathManipulator> mManipulator;
    osg::ref_ptr<TravelFollowHandler> mFollow;
};

TEST_F(TravelFollowTest, RouteFilesBecomeTimedPathsLookingAlongEachSegment) {
    struct Case {
        const char* what;
        const char* route;
        std::vector<double> times;
        std::vector<osg::Vec3d> looks;
    };
    const osg::Vec3d alongX(1, 0, 0), alongY(0, 1, 0), backY(0, -1, 0);
    const Case cases[] = {
        {"turn to +y", "0,0,0\n100, 0, 0\n100,100,0", {0, 2, 4}, {alongX, alongY, alongY}},
        {"along -y", "0,0,0\n0,-10,0", {0, 0.2}, {backY, backY}},
        {"a blank before a comma ends the reading", "0,0,0\n100 ,0,0\n5,5,5", {}, {}},
        // Both last points fall at 2 s; the later one stays.
        {"a rise in place keeps the heading", "0,0,0\n100,0,0\n100,0,50", {0, 2}, {alongX, alongX}},
        {"one point", "1,2,3\n", {}, {}},
        {"no file", nullptr, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mFollow->buildPathFromPoints(c.route ? routeFile(c.route) : (mFolder / "none.txt").string());
        const auto points = controlPoints();
        ASSERT_EQ(points.size(), c.times.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].first, c.times[i], 1e-5);
            // 1.57 is a little short of a quarter turn.
            EXPECT_NEAR((lookDirection(points[i].second.getRotation()) - c.looks[i]).length(), 0.0, 5e-3);
        }
    }
    // The first case's turn: heading 1.57, not a quarter turn, about the vertical.
    mFollow->buildPathFromPoints(routeFile("0,0,0\n100,0,0\n"));
    const osg::Quat wanted = osg::Quat(1.57f, osg::Vec3d(1, 0, 0)) * osg::Quat(-1.57f, osg::Vec3d(0, 0, 1));
    EXPECT_NEAR((controlPoints().front().second.getRotation().asVec4() - wanted.asVec4()).length(), 0.0, 1e-6);
}

TEST_F(TravelFollowTest, AWrittenPathFileReadsBackEqual) {
    const std::string pathFile = (mFolder / "route.path").string();
    ASSERT_TRUE(mFollow->convertPointsFile(routeFile("0,0,0\n100,0,0\n100,100,7.5\n"), pathFile));
    const auto built = controlPoints();
    mFollow->setPathFile(pathFile);
    const auto read = controlPoints();
    ASSERT_EQ(read.size(), built.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_NEAR(read[i].first, built[i].first, 1e-5);
        EXPECT_NEAR((read[i].second.getPosition() - built[i].second.getPosition()).length(), 0.0, 1e-4);
        EXPECT_NEAR((read[i].second.getRotation().asVec4() - built[i].second.getRotation().asVec4()).length(), 0.0,
                    1e-5);
    }
    mFollow->setPathFile((mFolder / "missing.path").string());
    EXPECT_TRUE(mFollow->path()->empty());
    // A damaged file gives the control points before the damage.
    writeTestFile(mFolder / "damaged.path", "0 1 2 3 0 0 0 1\n\n1 4 5 6 0 0 0 1\nnot a point\n2 7 8 9 0 0 0 1\n");
    mFollow->setPathFile((mFolder / "damaged.path").string());
    EXPECT_EQ(controlPoints().size(), 2u);
    // Several control points on one line (a roam's stored path text) all
    // count; a line that ends inside a control point ends the reading.
    writeTestFile(mFolder / "joined.path", " 0 1 2 3 0 0 0 1 1 4 5 6 0 0 0 1\n2 7 8 9 0 0 0 1 3 7\n4 1 1 1 0 0 0 1\n");
    mFollow->setPathFile((mFolder / "joined.path").string());
    ASSERT_EQ(controlPoints().size(), 3u);
    EXPECT_EQ(controlPoints()[1].second.getPosition(), osg::Vec3d(4, 5, 6));
}

// A written path file damaged in its second control point: the reading keeps
// the control point before the damage and stops there, so the camera that
// follows the path never takes undefined values (a zero rotation made the
// path's camera matrix divide by zero).
TEST_F(TravelFollowTest, ADamagedControlPointEndsThePathBeforeIt) {
    const std::string pathFile = (mFolder / "route.path").string();
    ASSERT_TRUE(mFollow->convertPointsFile(routeFile("0,0,0\n100,0,0\n100,100,7.5\n"), pathFile));
    const std::string written = readTestFile(pathFile);
    const size_t secondLine = written.find('\n') + 1;
    ASSERT_GT(secondLine, 0u);
    struct Case {
        const char* what;
        const char* second;  // the second line, replaced
        size_t kept;
    };
    const Case cases[] = {
        {"a zero rotation", "2 100 0 0 0 0 0 0", 1},
        {"a rotation too short to normalise", "2 100 0 0 1e-9 0 0 0", 1},
        {"a rotation whose length overflows", "2 100 0 0 1e200 0 0 1e200", 1},
        {"nan", "2 nan 0 0 0 0 0 1", 1},
        {"inf", "2 100 inf 0 0 0 0 1", 1},
        {"a number too large", "2 100 0 1e999 0 0 0 1", 1},
        {"a rotation not of unit length", "2 100 0 0 0 0 0 2", 3},
        {"far but finite", "2 4.5e6 3.9e6 1200 0 0 0 1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = written;
        damaged.replace(secondLine, damaged.find('\n', secondLine) - secondLine, c.second);
        writeTestFile(mFolder / "damaged.path", damaged);
        mFollow->setPathFile((mFolder / "damaged.path").string());
        const auto points = controlPoints();
        ASSERT_EQ(points.size(), c.kept);
        for (const auto& [time, point] : points) {
            const osg::Matrixd matrix = [&] {
                osg::Matrixd m;
                point.getInverse(m);
                return m;
            }();
            for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(matrix.ptr()[i])) << "at " << time;
        }
    }
}

TEST_F(TravelFollowTest, RunPauseResumeAndGoToStart) {
    const std::string pathFile = (mFolder / "route.path").string();
    ASSERT_TRUE(mFollow->convertPointsFile(routeFile("0,0,0\n100,0,0\n100,100,0\n"), pathFile));
    mFollow->setPathFile(pathFile);

    at(100, TravelFollowHandler::kRun);
    EXPECT_TRUE(mFollow->started());
    EXPECT_EQ(mManipulator->getAnimationPath(), mFollow->path());
    at(103, TravelFollowHandler::kRun);
    EXPECT_NEAR((cameraAt() - osg::Vec3d(100, 50, 0)).length(), 0.0, 1e-3);
    // Paused at path time 3 s and resumed 10 s later: on from 3 s.
    at(103, TravelFollowHandler::kPause);
    at(113, TravelFollowHandler::kPause);
    EXPECT_NEAR((cameraAt() - osg::Vec3d(100, 50, 0)).length(), 0.0, 1e-3);
    at(113, TravelFollowHandler::kResume);
    at(113.5, TravelFollowHandler::kResume);
    EXPECT_NEAR((cameraAt() - osg::Vec3d(100, 75, 0)).length(), 0.0, 1e-3);
    // Go to start, then run on.
    at(120, TravelFollowHandler::kGoToStart);
    EXPECT_EQ(mStatus.GetFollowState(), TravelFollowHandler::kRun);
    EXPECT_NEAR((cameraAt() - osg::Vec3d(0, 0, 0)).length(), 0.0, 1e-3);

    // Without a new setPathFile a run hands nothing over; with one it does.
    mManipulator->setAnimationPath(nullptr);
    at(121, TravelFollowHandler::kRun);
    EXPECT_EQ(mManipulator->getAnimationPath(), nullptr);
    mFollow->setPathFile(pathFile);
    at(122, TravelFollowHandler::kRun);
    EXPECT_EQ(mManipulator->getAnimationPath(), mFollow->path());
}

TEST_F(TravelFollowTest, RequestsOutsideFollowModeOrWithoutPathAreIgnored) {
    mFollow->setPathFile(routeFile("not a path"));
    at(100, TravelFollowHandler::kRun);
    EXPECT_FALSE(mFollow->started());
    EXPECT_EQ(mManipulator->getAnimationPath(), nullptr);

    mStatus.SetManipulatorMode(0);
    at(101, TravelFollowHandler::kGoToStart);
    EXPECT_EQ(mStatus.GetFollowState(), TravelFollowHandler::kGoToStart);
}

}  // namespace
