/*
 * Turns a time of day into a light position for a fixed site. Each traversal takes the date from
 * the date source and the hour from the day percentage, lets sunPosition work out the angles and
 * has lightPosition convert them to a point. A result that is not finite leaves the light where it
 * was.
 */
#include "graphics/handlers/SunlightSimulateCallback.h"

#include <osg/FrameStamp>
#include <osg/NodeVisitor>

#include <algorithm>
#include <cmath>

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

SunlightSimulateCallback::SunlightSimulateCallback(osg::LightSource* lightSource)
    : mLightSource(lightSource), mDateSource(platform::localTime) {}

SunlightSimulateCallback::~SunlightSimulateCallback() = default;

void SunlightSimulateCallback::setDayPercent(int percent) { mDayPercent = std::clamp(percent, 0, 100); }

void SunlightSimulateCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    if (mLightSource && mLightSource->getLight() && nv->getFrameStamp()) {
        if (mStartTime == 0.0) mStartTime = nv->getFrameStamp()->getSimulationTime();
        const platform::LocalTime today = mDateSource();
        // Whole hours only, as the division drops the rest: 50 gives 12, 99 gives 23 and 100 gives
        // 24, still on the same date.
        const int hour = mDayPercent * 24 / 100;
        float altitude = 0.0f;
        float azimuth = 0.0f;
        sunPosition(today.year, today.month, today.day, hour, 0, 0, kSiteLatitude, kSiteLongitude, altitude,
                    azimuth);
        osg::Vec4 position = mLightSource->getLight()->getPosition();
        if (lightPosition(altitude, azimuth, position)) mLightSource->getLight()->setPosition(position);
    }
    traverse(node, nv);
}

bool SunlightSimulateCallback::lightPosition(float altitude, float azimuth, osg::Vec4& position) {
    const float d = azimuth > 0.0f ? -40.0f : 40.0f;
    // With both angles at pi/4 this is (-40, -40, 40, 1); an azimuth of -pi/4 gives (40, -40, 40,
    // 1). The absolute value keeps z from going negative when the sun is below the horizon.
    const osg::Vec4 place(d, d / std::tan(azimuth), std::fabs(d * std::tan(altitude)), 1.0f);
    if (!std::isfinite(place.x()) || !std::isfinite(place.y()) || !std::isfinite(place.z())) return false;
    position = place;
    return true;
}

int SunlightSimulateCallback::dayOfYear(int year, int month, int day) {
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int number = day;
    for (int m = 1; m < month && m <= 12; ++m) number += kMonthDays[m - 1];
    // For 1 March 2024 the sum is 1 + 31 + 28 = 60, and the leap day makes it 61.
    if (isLeapYear(year) && month >= 3) ++number;
    return number;
}

void SunlightSimulateCallback::sunPosition(int year, int month, int day, int hour, int minute, int second,
                                           float latitude, float longitude, float& altitude, float& azimuth) {
    const int n = dayOfYear(year, month, day);
    // The integer division counts leap days since 1985. For 2024: 79.6764 + 9.4458 - 9 = 80.12, so
    // theta passes 0 near day 80, the March equinox.
    const float n0 = 79.6764f + 0.2422f * static_cast<float>(year - 1985) - static_cast<float>((year - 1985) / 4);
    const float theta = 6.2831852f * (static_cast<float>(n) - n0) / 365.2422f;

    const float declinationDegrees = 0.3723f + 23.2567f * std::sin(theta) + 0.1149f * std::sin(2.0f * theta) -
                                     0.1712f * std::sin(3.0f * theta) - 0.758f * std::cos(theta) +
                                     0.3656f * std::cos(2.0f * theta) + 0.0201f * std::cos(3.0f * theta);
    const float declination = declinationDegrees * 3.1415925f / 180.0f;
    const float equationOfTime = 0.0028f - 1.9857f * std::sin(theta) + 9.9059f * std::sin(2.0f * theta) -
                                 7.0924f * std::cos(theta) - 0.6882f * std::cos(2.0f * theta);

    // Four minutes for each degree away from the 120-degree meridian: a longitude of 116.38
    // degrees takes off about 14.5 minutes.
    const float minutes =
        static_cast<float>(minute) - (2.0943935f - longitude) * 4.0f * 180.0f / 3.1415926f + equationOfTime;
    const float hourAngle =
        (static_cast<float>(hour) - 12.0f + minutes / 60.0f + static_cast<float>(second) / 3600.0f) * 15.0f *
        3.1415926f / 180.0f;

    altitude = std::asin(std::sin(latitude) * std::sin(declination) +
                         std::cos(latitude) * std::cos(declination) * std::cos(hourAngle));
    // Rounding can push the quotient just past 1 near noon; acos then gives NaN, which
    // lightPosition rejects.
    azimuth = std::acos((std::sin(altitude) * std::sin(latitude) - std::sin(declination)) /
                        (std::cos(altitude) * std::cos(latitude)));
    // acos answers 0 to pi for morning and afternoon alike; the hour angle's sign tells them
    // apart.
    if (hourAngle < 0.0f) azimuth = -azimuth;
}
