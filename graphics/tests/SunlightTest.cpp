// The sun's place for a date and hour at the fixed site, and the light that
// the callback moves there.

#include "graphics/handlers/SunlightSimulateCallback.h"

#include <gtest/gtest.h>
#include <osg/FrameStamp>
#include <osg/Group>
#include <osgUtil/UpdateVisitor>

#include <cmath>

namespace {

// An independent solar position (Spencer's series for the declination and the
// equation of time, local clock of UTC+8): altitude and azimuth from south,
// negative towards the east, in degrees.
void referenceSun(int dayOfYear, double hour, double latitudeDegrees, double longitudeDegrees, double& altitude,
                  double& azimuth) {
    // Angle of the year in radians, 0 at noon on 1 January. Day 172 at noon gives 2.94 and, in the
    // series below, a declination of about 0.409 rad or 23.45 degrees, the June maximum.
    const double gamma = 2.0 * M_PI / 365.0 * (dayOfYear - 1 + (hour - 12.0) / 24.0);
    const double declination = 0.006918 - 0.399912 * std::cos(gamma) + 0.070257 * std::sin(gamma) -
                               0.006758 * std::cos(2 * gamma) + 0.000907 * std::sin(2 * gamma) -
                               0.002697 * std::cos(3 * gamma) + 0.00148 * std::sin(3 * gamma);
    const double equationOfTime = 229.18 * (0.000075 + 0.001868 * std::cos(gamma) - 0.032077 * std::sin(gamma) -
                                            0.014615 * std::cos(2 * gamma) - 0.040849 * std::sin(2 * gamma));
    // True solar time in minutes: four minutes per degree of longitude, less the zone's eight
    // hours. At 116.38 degrees this is 465.52 - 480, so the sun runs about 14.5 minutes behind the
    // clock before the equation of time is added.
    const double solarMinutes = hour * 60.0 + equationOfTime + 4.0 * longitudeDegrees - 60.0 * 8.0;
    // Solar noon, 720 minutes, becomes 0; the morning is negative, which gives the eastern
    // azimuths their sign.
    const double hourAngle = osg::DegreesToRadians(solarMinutes / 4.0 - 180.0);
    const double latitude = osg::DegreesToRadians(latitudeDegrees);
    const double sinAltitude = std::sin(latitude) * std::sin(declination) +
                               std::cos(latitude) * std::cos(declination) * std::cos(hourAngle);
    altitude = osg::RadiansToDegrees(std::asin(sinAltitude));
    azimuth = osg::RadiansToDegrees(std::atan2(
        std::sin(hourAngle), std::cos(hourAngle) * std::sin(latitude) - std::tan(declination) * std::cos(latitude)));
}

platform::LocalTime dateOf(int year, int month, int day) {
    platform::LocalTime date;
    date.year = year;
    date.month = month;
    date.day = day;
    return date;
}

// One update traversal over the callback's group at the simulation time.
void updateOnce(osg::Group& group, double simulationTime) {
    // The stamp has to be on the visitor before accept, because the group's callback runs inside
    // that call and takes its start time from it.
    osg::ref_ptr<osgUtil::UpdateVisitor> update = new osgUtil::UpdateVisitor();
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp();
    stamp->setSimulationTime(simulationTime);
    update->setFrameStamp(stamp.get());
    group.accept(*update);
}

}  // namespace

TEST(SunlightTest, DayOfYearCountsTheLeapDay) {
    struct DayCase {
        int year, month, day, expected;
    };
    // 2000 is a leap year and 1900 is not, so 1 March is 31 + 29 + 1 = 61 in one and 31 + 28 + 1 =
    // 60 in the other. 29 February itself is still 60: the extra day counts from March on.
    for (const DayCase& c : {DayCase{2024, 3, 1, 61}, DayCase{2023, 3, 1, 60}, DayCase{2000, 3, 1, 61},
                             DayCase{1900, 3, 1, 60}, DayCase{2024, 2, 29, 60}, DayCase{2024, 1, 1, 1},
                             DayCase{2023, 12, 31, 365}, DayCase{2024, 12, 31, 366}}) {
        EXPECT_EQ(SunlightSimulateCallback::dayOfYear(c.year, c.month, c.day), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(SunlightTest, NoonIsTheHighestHourAndMidnightIsNight) {
    for (const platform::LocalTime& date : {dateOf(2025, 6, 21), dateOf(2024, 12, 21), dateOf(2026, 3, 20)}) {
        float highest = -10.0f;
        int highestHour = -1;
        for (int hour = 0; hour < 24; ++hour) {
            float altitude = 0.0f;
            float azimuth = 0.0f;
            SunlightSimulateCallback::sunPosition(date.year, date.month, date.day, hour, 0, 0,
                                                  SunlightSimulateCallback::kSiteLatitude,
                                                  SunlightSimulateCallback::kSiteLongitude, altitude, azimuth);
            if (altitude > highest) {
                highest = altitude;
                highestHour = hour;
            }
            if (hour == 0) {
                EXPECT_LT(altitude, 0.0f);
            }
        }
        // By the clock the sun culminates some 12 to 22 minutes after twelve on these dates, so 12
        // is the nearest whole hour.
        EXPECT_EQ(highestHour, 12) << date.month;
    }
}

TEST(SunlightTest, AgreesWithAnIndependentFormulaWithinOneDegree) {
    for (const platform::LocalTime& date :
         {dateOf(2025, 6, 21), dateOf(2024, 12, 21), dateOf(2026, 3, 20), dateOf(2023, 9, 1), dateOf(2024, 2, 11)}) {
        for (int hour : {8, 10, 12, 14, 17}) {
            SCOPED_TRACE(testing::Message() << date.year << "-" << date.month << "-" << date.day << " " << hour);
            float altitude = 0.0f;
            float azimuth = 0.0f;
            SunlightSimulateCallback::sunPosition(date.year, date.month, date.day, hour, 0, 0,
                                                  SunlightSimulateCallback::kSiteLatitude,
                                                  SunlightSimulateCallback::kSiteLongitude, altitude, azimuth);
            double expectedAltitude = 0.0;
            double expectedAzimuth = 0.0;
            // The coordinates are written out here, so the reference does not move along if the
            // site constants change.
            referenceSun(SunlightSimulateCallback::dayOfYear(date.year, date.month, date.day), hour, 39.9, 116.38,
                         expectedAltitude, expectedAzimuth);
            // sunPosition yields radians, the reference degrees. Both azimuths count from south
            // and these hours stay well away from north, so no wrap at 180 degrees has to be
            // handled.
            EXPECT_NEAR(osg::RadiansToDegrees(altitude), expectedAltitude, 1.0);
            EXPECT_NEAR(osg::RadiansToDegrees(azimuth), expectedAzimuth, 1.0);
        }
    }
}

TEST(SunlightTest, CallbackPutsTheLightWhereTheSunStands) {
    osg::ref_ptr<osg::LightSource> source = new osg::LightSource();
    osg::ref_ptr<osg::Group> group = new osg::Group();
    group->addChild(source.get());
    osg::ref_ptr<SunlightSimulateCallback> sun = new SunlightSimulateCallback(source.get());
    EXPECT_EQ(sun->dayPercent(), 50);
    // A fixed date makes the result repeatable; the hour comes from the day percentage, 50 percent
    // of 24 being 12.
    sun->setDateSource([] { return dateOf(2025, 6, 21); });
    group->setUpdateCallback(sun.get());

    updateOnce(*group, 3.5);
    EXPECT_DOUBLE_EQ(sun->startTime(), 3.5);
    float altitude = 0.0f;
    float azimuth = 0.0f;
    SunlightSimulateCallback::sunPosition(2025, 6, 21, 12, 0, 0, SunlightSimulateCallback::kSiteLatitude,
                                          SunlightSimulateCallback::kSiteLongitude, altitude, azimuth);
    // x is 40 on the side where the sun stands: an eastern sun, with negative azimuth, gets +40
    // and a western one -40. Dividing by the tangent then gives a southern sun a negative y, and
    // fabs keeps the light above the ground.
    const float d = azimuth > 0.0f ? -40.0f : 40.0f;
    EXPECT_EQ(source->getLight()->getPosition(),
              osg::Vec4(d, d / std::tan(azimuth), std::fabs(d * std::tan(altitude)), 1.0f));

    // Later frames keep the first start time; the hour follows the percentage.
    sun->setDayPercent(75);
    updateOnce(*group, 9.0);
    EXPECT_DOUBLE_EQ(sun->startTime(), 3.5);
    // 75 percent is 18 hours. The June sun then stands about 106 degrees west of south, so x is
    // -40 and y turns positive.
    SunlightSimulateCallback::sunPosition(2025, 6, 21, 18, 0, 0, SunlightSimulateCallback::kSiteLatitude,
                                          SunlightSimulateCallback::kSiteLongitude, altitude, azimuth);
    EXPECT_EQ(source->getLight()->getPosition(),
              osg::Vec4(-40.0f, -40.0f / std::tan(azimuth), std::fabs(-40.0f * std::tan(altitude)), 1.0f));

    sun->setDayPercent(140);
    EXPECT_EQ(sun->dayPercent(), 100);
    sun->setDayPercent(-3);
    EXPECT_EQ(sun->dayPercent(), 0);
}

TEST(SunlightTest, PlaceWithoutFiniteValueLeavesTheLight) {
    osg::Vec4 position(1.0f, 2.0f, 3.0f, 1.0f);
    // An azimuth of 0 makes 40 / tan(0) infinite, so the call reports false and must leave the
    // caller's vector alone.
    EXPECT_FALSE(SunlightSimulateCallback::lightPosition(0.5f, 0.0f, position));
    EXPECT_EQ(position, osg::Vec4(1.0f, 2.0f, 3.0f, 1.0f));
    ASSERT_TRUE(SunlightSimulateCallback::lightPosition(0.5f, -0.25f, position));
    // Worked out: 40, 40 / -0.2553 = -156.7 and 40 * 0.5463 = 21.9.
    EXPECT_EQ(position, osg::Vec4(40.0f, 40.0f / std::tan(-0.25f), std::fabs(40.0f * std::tan(0.5f)), 1.0f));
}
