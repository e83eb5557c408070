#pragma once

#include "database/MurovantexExport.h"

class RkGePoint;
class RkGeVector;
class RkGsModel;

// One view of a graphics device: a camera over the model's scene.
// Implemented by the graphics library; deleted through its class factory.
class MUROVANTEX_API RkGsView {
public:
    virtual ~RkGsView() = default;
    // Sets the camera from eye, target and up (the view's centre stays) and
    // draws one frame unless the current document is locked for writing.
    virtual int setView(const RkGePoint& eye, const RkGePoint& target, const RkGeVector& up, double width,
                        double height, int projection) = 0;
    // Fills `centre` with the view's centre point and answers it.
    virtual RkGePoint* viewCentre(RkGePoint& centre) = 0;
    // Sets the view's centre point.
    virtual int setViewCentre(const RkGePoint& centre) = 0;
    // Fill the out point or vector with the camera's eye, target or up vector and answer it.
    virtual RkGePoint* eye(RkGePoint& eye) = 0;
    virtual RkGePoint* target(RkGePoint& target) = 0;
    virtual RkGeVector* upVector(RkGeVector& up) = 0;
    // Two numbers that the view stores.
    virtual double getViewValue1() = 0;
    virtual double getViewValue2() = 0;
    virtual void setViewValue1(double value) = 0;
    virtual void setViewValue2(double value) = 0;
    // Starts the view's rendering thread when it has none.
    virtual int startRendering() = 0;
    // Returns the camera manipulator to its home position.
    virtual int home(double time) = 0;
    // Hands the view's scene root to the model, so that its nodes appear in the view.
    virtual void attachModel(RkGsModel* model) = 0;
};
