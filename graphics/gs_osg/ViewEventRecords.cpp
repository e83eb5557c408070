/*
 * Copies the two forms of a camera request into and out of the record that carries it. The look-at
 * values and the six frustum values have separate fields, so storing one form leaves the other
 * untouched. Neither setter changes the kind, which stays frustum until setKind is called, so a
 * look-at record needs that call too.
 */
#include "graphics/gs_osg/ViewEventRecords.h"

void UserDefineExtendsEventReference::setCamera(const RkGePoint& eye, const RkGePoint& target, const RkGeVector& up,
                                                const RkGePoint& pivot, double first, double second) {
    mEye = eye;
    mTarget = target;
    mUp = up;
    mPivot = pivot;
    mFirst = first;
    mSecond = second;
}

void UserDefineExtendsEventReference::getCamera(RkGePoint& eye, RkGePoint& target, RkGeVector& up, RkGePoint& pivot,
                                                double& first, double& second) const {
    eye = mEye;
    target = mTarget;
    up = mUp;
    pivot = mPivot;
    first = mFirst;
    second = mSecond;
}

void UserDefineExtendsEventReference::setFrustum(double left, double right, double bottom, double top, double zNear,
                                                 double zFar) {
    // getFrustum reads these back by index, so the order here and there must change together.
    const double values[6] = {left, right, bottom, top, zNear, zFar};
    for (int i = 0; i < 6; ++i) mFrustum[i] = values[i];
}

void UserDefineExtendsEventReference::getFrustum(double& left, double& right, double& bottom, double& top,
                                                 double& zNear, double& zFar) const {
    left = mFrustum[0];
    right = mFrustum[1];
    bottom = mFrustum[2];
    top = mFrustum[3];
    zNear = mFrustum[4];
    zFar = mFrustum[5];
}
