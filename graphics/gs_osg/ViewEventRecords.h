#pragma once

#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "graphics/VistacoreExport.h"

#include <osg/Referenced>

#include <cstdint>
#include <string>

// The records by which the view kernel hands a view operation to the scene
// handlers: a record rides as the user data of a user event on the view's
// event queue, and the view-operation handler applies it in the next event
// traversal.

// A user event record that the kernel keeps and posts nowhere.
class VISTACORE_API UserDefineEventReference : public osg::Referenced {
public:
    int32_t value = 0;
    std::string text;
    int32_t index = -1;

protected:
    ~UserDefineEventReference() override = default;
};

// A camera request: the look-at form (kind 1: eye, target, up, pivot point
// and two values) or the frustum form (kind 0: six values).
class VISTACORE_API UserDefineExtendsEventReference : public osg::Referenced {
public:
    static constexpr uint8_t kFrustum = 0;
    static constexpr uint8_t kLookAt = 1;

    void setCamera(const RkGePoint& eye, const RkGePoint& target, const RkGeVector& up, const RkGePoint& pivot,
                   double first, double second);
    void getCamera(RkGePoint& eye, RkGePoint& target, RkGeVector& up, RkGePoint& pivot, double& first,
                   double& second) const;
    void setFrustum(double left, double right, double bottom, double top, double zNear, double zFar);
    void getFrustum(double& left, double& right, double& bottom, double& top, double& zNear, double& zFar) const;
    void setKind(uint8_t kind) { mKind = kind; }
    uint8_t kind() const { return mKind; }

protected:
    ~UserDefineExtendsEventReference() override = default;

private:
    RkGePoint mEye;
    RkGePoint mTarget;
    RkGeVector mUp;
    RkGePoint mPivot;
    double mFirst = 0.0;
    double mSecond = 0.0;
    double mFrustum[6] = {};
    uint8_t mKind = kFrustum;
};
