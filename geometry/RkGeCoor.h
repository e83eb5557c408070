#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeDeviceTypes.h"
#include "geometry/RkGePlane.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeRect.h"
#include "geometry/RkGeRegion.h"

// Maps between floating world coordinates ("FP") and integer device
// coordinates ("DP"): an origin, a scale in device units per world unit and a
// flag that turns the y axis downward. 3-D points are first projected with
// the view's azimuth and elevation. Device values are rounded by R(t) =
// trunc(trunc(2·t + 1) / 2).
class FORMKIT_API RkGeCoor {
public:
    // Origin (0,0,0), scale 1, reverse y, empty device rectangle, azimuth 0,
    // elevation a quarter turn (looking down the z axis).
    RkGeCoor();
    // Origin (x, y, 0), the scale and flag; device rectangle, azimuth and
    // elevation 0 (looking along the y axis).
    RkGeCoor(const RkGePoint& origin, double scale, int reverseY);
    RkGeCoor(const RkGeCoor&) = default;
    RkGeCoor& operator=(const RkGeCoor&) = default;
    virtual ~RkGeCoor();

    // The device rectangle of the world rectangle's corners (by FP2toDP).
    virtual RkGeCRect FPtoDP(const RkGeRect& r);
    // The device point of p, projected first.
    virtual RkGeCPoint FPtoDP(const RkGePoint& p);
    // d·scale.
    virtual double FPtoDP(double d);
    // The device point of p's x and y, without projection.
    virtual RkGeCPoint FP2toDP(const RkGePoint& p);
    // Placeholder: the all-zero rectangle.
    virtual RkGeRect DPtoFP(const RkGeRawRect& r);
    // i / scale.
    virtual double DPtoFP(int i);
    // The normalised world rectangle of the device rectangle.
    virtual RkGeRect DPtoFP(const RkGeCRect& r);
    // The world point (z from the origin) of the device point.
    virtual RkGePoint DPtoFP(const RkGeCPoint& q);
    // The world point of the device point, inversely projected.
    virtual RkGePoint DPtoFP3(const RkGeCPoint& q);
    // Placeholders: zero results.
    virtual RkGeRect FPtoDPF(const RkGeRect& r);
    virtual RkGePoint FPtoDPF(const RkGePoint& p);
    virtual RkGePoint WPtoFP(const RkGePoint& p);
    virtual RkGeCPoint WPtoDP(const RkGePoint& p);
    virtual RkGePoint WPtoDPF(const RkGePoint& p);
    // x in the device rectangle mapped to −1..1 (0 while the rectangle has no width).
    virtual double getXnormalized(int x);
    // y in the device rectangle mapped to −1..1, bottom −1 and top +1 (0
    // while the rectangle has no height).
    virtual double getYnormalized(int y);
    // Placeholders: always 0.
    virtual int FPtoWP(const RkGeRect& r, const RkGePlane& plane, RkGeRegion& region);
    virtual int FPtoWP(const RkGePoint& p, const RkGePlane& plane, RkGePoint& out);

    // Sets the origin's x and y, the scale and the flag.
    void Init(const RkGePoint& origin, double scale, int reverseY);
    // Sets the origin's x and y.
    void SetOrigin(const RkGePoint& origin);
    RkGePoint& GetOrigin() { return m_origin; }
    void SetScale(double scale) { m_scale = scale; }
    double GetScale() const { return m_scale; }
    void SetReverse(int reverseY) { m_reverseY = reverseY; }
    int IsReverseY() const { return m_reverseY; }
    // Projects (x, y, z) with the given azimuth and elevation to (u, v).
    void TouYing3Dto2D(double x, double y, double z, double azimuth, double elevation, double& u, double& v) const;
    // The inverse projection, assuming z = 0 unless the view is edge-on.
    void FanTouYing2Dto3D(double u, double v, double azimuth, double elevation, double& x, double& y,
                          double& z) const;
    // p projected with this mapping's view, as (u, v, 0).
    RkGePoint PointTouYing(RkGePoint p);

protected:
    // The device rectangle, azimuth and elevation are set by no operation of
    // this class: a derived mapping supplies them.
    RkGeRawRect m_deviceRect;
    double m_azimuth = 0.0;
    double m_elevation = 1.5707963705062866;

private:
    int32_t toDevice(double t) const;

    RkGePoint m_origin;
    double m_scale = 1.0;
    int m_reverseY = 1;
};
