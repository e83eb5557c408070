#pragma once

#include "graphics/handlers/BaseHandler.h"

#include <osg/AnimationPath>
#include <osgGA/AnimationPathManipulator>

#include <string>

// Replays a camera path frame by frame; while paused it stays at the pause
// time. Takes no keys and no mouse: every event goes on to other handlers.
class VISTACORE_API CustomAnimationPathManipulator : public osgGA::AnimationPathManipulator {
public:
    CustomAnimationPathManipulator() = default;

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using osgGA::AnimationPathManipulator::handle;

    bool paused() const { return _isPaused; }
    void pause(double time);
    void resume(double time);
    void setPaused(bool paused) { _isPaused = paused; }

protected:
    ~CustomAnimationPathManipulator() override = default;
};

// Moves the camera along a prepared route. A route-point file ("x,y,z"
// triples, blanks allowed before each number) becomes a timed path: the
// camera moves 50 units per second of horizontal distance and looks along
// each segment (heading 0 along +y, 1.57 along +x; a segment without
// horizontal extent keeps the previous heading). Paths are stored and read
// in the scene library's animation-path text format. While the status
// control's manipulator mode is 4, its followState drives the manipulator:
// 0 go to the start (then 3), 1 pause, 2 resume, 3 run (hands the path over
// once per setPathFile). Never consumes an event.
class VISTACORE_API TravelFollowHandler : public BaseHandler {
public:
    static constexpr double kSecondsPerUnit = 0.02;
    static constexpr int kFollowMode = 4;
    enum FollowRequest { kGoToStart = 0, kPause = 1, kResume = 2, kRun = 3 };

    TravelFollowHandler(osgViewer::Viewer* kernel, CustomAnimationPathManipulator* manipulator);

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using BaseHandler::handle;

    // Builds the path from the route file and writes it to the path file
    // (6 significant digits); false when the path file cannot be written.
    bool convertPointsFile(const std::string& routeFile, const std::string& pathFile);
    // Reads a path file into the path (empty when it cannot be read); the
    // next run request hands it to the manipulator.
    void setPathFile(const std::string& pathFile);
    // Reads the route points and rebuilds the path from them.
    void buildPathFromPoints(const std::string& routeFile);

    osg::AnimationPath* path() const { return mPath.get(); }
    const osg::Vec3Array* routePoints() const { return mRoutePoints.get(); }
    bool started() const { return mStarted; }

protected:
    ~TravelFollowHandler() override;

private:
    void readRoutePoints(const std::string& routeFile);
    void goToStart(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);

    osg::ref_ptr<osg::Vec3Array> mRoutePoints;
    CustomAnimationPathManipulator* mManipulator;
    std::string mRouteFile;
    std::string mPathFile;
    bool mStarted = false;
    osg::ref_ptr<osg::AnimationPath> mPath;
};
