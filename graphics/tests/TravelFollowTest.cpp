// Path following: route files become timed camera paths, path files are
// written and read back, and the follow requests drive the path manipulator
// (events with explicit times, handed over as the event traversal would).
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/TravelFollowHandler.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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

// Whether every control point of the path has a finite time and places the
// camera at finite values.
bool everyControlPointFinite(const std::vector<std::pair<double, osg::AnimationPath::ControlPoint>>& points) {
    for (const auto& [time, point] : points) {
        if (!std::isfinite(time)) return false;
        osg::Matrixd matrix;
        point.getInverse(matrix);
        for (int i = 0; i < 16; ++i)
            if (!std::isfinite(matrix.ptr()[i])) return false;
    }
    return true;
}

// A time or a coordinate that is no finite number ends the reading like any
// other damage, the control points before it kept: a time of nan broke the
// order of the path's map of times, and one of inf made the whole path last
// for ever, the followed camera taking undefined values.
TEST_F(TravelFollowTest, ATimeOrPointThatIsNoFiniteNumberEndsThePathBeforeIt) {
    const struct {
        const char* what;
        const char* path;
        size_t kept;
    } paths[] = {
        {"a time of nan", "0 1 2 3 0 0 0 1\nnan 4 5 6 0 0 0 1\n2 7 8 9 0 0 0 1\n", 1},
        {"a first time of nan", "nan 1 2 3 0 0 0 1\n1 4 5 6 0 0 0 1\n", 0},
        {"a time of inf", "0 1 2 3 0 0 0 1\ninf 4 5 6 0 0 0 1\n", 1},
        {"a time of -inf", "0 1 2 3 0 0 0 1\n-inf 4 5 6 0 0 0 1\n", 1},
        {"a time beyond a double", "0 1 2 3 0 0 0 1\n1e999 4 5 6 0 0 0 1\n", 1},
        {"large finite times", "-1e300 1 2 3 0 0 0 1\n1e300 4 5 6 0 0 0 1\n", 2},
    };
    for (const auto& c : paths) {
        SCOPED_TRACE(c.what);
        writeTestFile(mFolder / "damaged.path", c.path);
        mFollow->setPathFile((mFolder / "damaged.path").string());
        const auto points = controlPoints();
        EXPECT_EQ(points.size(), c.kept);
        EXPECT_TRUE(everyControlPointFinite(points));
    }
    // Route points beyond a float, or not numbers, end the route there.
    const struct {
        const char* what;
        const char* route;
        size_t kept;
    } routes[] = {
        {"nan", "0,0,0\n100,0,0\nnan,5,0\n", 2},
        {"inf", "0,0,0\n100,0,0\n100,inf,0\n", 2},
        {"beyond a float", "0,0,0\n100,0,0\n100,0,1e39\n", 2},
        {"the first point", "-inf,0,0\n100,0,0\n", 0},
        {"too far for a finite time", "0,0,0\n100,0,0\n3e38,0,0\n", 2},
        {"far but finite", "0,0,0\n1e15,-1e15,0\n", 2},
    };
    for (const auto& c : routes) {
        SCOPED_TRACE(c.what);
        mFollow->buildPathFromPoints(routeFile(c.route));
        const auto points = controlPoints();
        EXPECT_EQ(points.size(), c.kept);
        EXPECT_TRUE(everyControlPointFinite(points));
    }
}

// A written path file and a route file cut at every length, and seeded
// copies of them with bits flipped, bytes changed, put in or taken out,
// numbers made edge values or runs of random bytes: the reading keeps whole
// control points only, every one finite, and the camera that follows the
// path stays at finite values all along it.
TEST_F(TravelFollowTest, DamagedPathAndRouteFilesGiveOnlyFiniteControlPoints) {
    mManipulator->setPrintOutTimingInfo(false);
    const std::string route = "0,0,0\n100,0,0\n100,100,7.5\n-20,40,3\n";
    const std::string pathFile = (mFolder / "route.path").string();
    ASSERT_TRUE(mFollow->convertPointsFile(routeFile(route), pathFile));
    const std::string written = readTestFile(pathFile);
    ASSERT_FALSE(written.empty());
    const size_t whole = controlPoints().size();
    const std::string damagedFile = (mFolder / "damaged.path").string();
    // The control points read from `bytes` as a path file, or as a route file.
    const auto readBack = [&](const std::string& bytes, bool asRoute) {
        writeTestFile(damagedFile, bytes);
        if (asRoute)
            mFollow->buildPathFromPoints(damagedFile);
        else
            mFollow->setPathFile(damagedFile);
        return controlPoints();
    };
    // Cut short, a file keeps at most the control points it still holds
    // whole, and never more than the file had.
    for (bool asRoute : {false, true}) {
        const std::string& sound = asRoute ? route : written;
        for (size_t keep = 0; keep < sound.size(); ++keep) {
            SCOPED_TRACE((asRoute ? "route cut to " : "path cut to ") + std::to_string(keep));
            const auto points = readBack(sound.substr(0, keep), asRoute);
            ASSERT_LE(points.size(), whole);
            ASSERT_TRUE(everyControlPointFinite(points));
        }
    }
    std::mt19937 random(fuzzSeed(20261221u));
    static const char* const kNumbers[] = {"nan", "-nan", "inf", "-inf", "1e999", "1e308", "-1e308", "3.5e38",
                                           "0", "-0", "1e-320", "0x1p3", "+", "-", "."};
    int stopped = 0;
    for (int round = 0, rounds = fuzzRounds(400); round < rounds; ++round) {
        SCOPED_TRACE(round);
        const bool asRoute = round % 2 == 1;
        std::string bytes = asRoute ? route : written;
        switch (round / 2 % 4) {
        case 0:  // one bit flipped
            bytes[random() % bytes.size()] ^= static_cast<char>(1u << (random() % 8));
            break;
        case 1:  // several damages
            for (int k = 0, edits = 2 + static_cast<int>(random() % 6); k < edits && !bytes.empty(); ++k)
                damageBytesAt(bytes, random() % bytes.size(), random() % 7, random);
            break;
        case 2: {  // a number made an edge value
            const size_t at = bytes.find_first_of("0123456789-", random() % bytes.size());
            if (at == std::string::npos) break;
            const size_t end = bytes.find_first_of(" ,\n", at);
            bytes.replace(at, (end == std::string::npos ? bytes.size() : end) - at,
                          kNumbers[random() % std::size(kNumbers)]);
            break;
        }
        default: {  // a run of random bytes
            const size_t at = random() % bytes.size();
            for (size_t k = at, end = std::min(bytes.size(), at + 1 + random() % 24); k < end; ++k)
                bytes[k] = static_cast<char>(random());
            break;
        }
        }
        const auto points = readBack(bytes, asRoute);
        ASSERT_TRUE(everyControlPointFinite(points));
        if (points.size() < whole) ++stopped;
        if (points.empty()) continue;
        // Followed from start to end, and beyond.
        const double start = 1000.0 * (round + 1);
        at(start, TravelFollowHandler::kGoToStart);
        for (double t : {0.0, 0.5, 2.0, 3.7, 9.0, 1e6}) {
            at(start + t, TravelFollowHandler::kRun);
            const osg::Vec3d eye = cameraAt();
            ASSERT_TRUE(std::isfinite(eye.x()) && std::isfinite(eye.y()) && std::isfinite(eye.z())) << t;
        }
    }
    // Damage that ends the path early is among the rounds.
    EXPECT_GT(stopped, 0);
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
