#pragma once

#include "graphics/VistacoreExport.h"
#include "platform/os/Clock.h"

#include <osg/LightSource>
#include <osg/NodeCallback>

#include <functional>

// Places a light where the sun stands on today's date at a given time of
// day, seen from a fixed site (39.9 degrees north, 116.38 degrees east, on
// the clock of the 120-degree meridian), so that a scene lit by it shows a
// plausible sun direction. Installed as the update callback of the group
// that holds the light source; moves the light at every update traversal.
class VISTACORE_API SunlightSimulateCallback : public osg::NodeCallback {
public:
    // Where the date comes from; the local clock unless replaced.
    using DateSource = std::function<platform::LocalTime()>;

    static constexpr float kSiteLatitude = 0.6963858f;
    static constexpr float kSiteLongitude = 2.03127f;

    // Moves the light of `lightSource` (not owned; null moves nothing).
    explicit SunlightSimulateCallback(osg::LightSource* lightSource);

    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

    // The time of day as a percentage of the day, 0 to 100 (50, noon, at
    // first); values beyond are taken to the nearer end.
    void setDayPercent(int percent);
    int dayPercent() const { return mDayPercent; }

    void setDateSource(DateSource source) { mDateSource = std::move(source); }

    // The simulation time of the first frame the callback saw (0 before).
    double startTime() const { return mStartTime; }

    // The day of the year, 1 January being 1.
    static int dayOfYear(int year, int month, int day);
    // The sun's altitude and azimuth (radians, azimuth negative before noon)
    // at the local time on the clock of the 120-degree meridian, at the
    // latitude and longitude (radians), by the empirical formulas for the
    // declination and the equation of time.
    static void sunPosition(int year, int month, int day, int hour, int minute, int second, float latitude,
                            float longitude, float& altitude, float& azimuth);

    // The light's place for the sun at the altitude and azimuth: (d, d / tan
    // azimuth, |d tan altitude|, 1) with d = -40 for an azimuth above 0, else
    // 40. False, `position` left alone, when it has no finite value (the
    // azimuth 0 of due south).
    static bool lightPosition(float altitude, float azimuth, osg::Vec4& position);

protected:
    ~SunlightSimulateCallback() override;

private:
    double mStartTime = 0.0;
    int mDayPercent = 50;
    osg::LightSource* mLightSource = nullptr;
    DateSource mDateSource;
};
