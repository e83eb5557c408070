#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Camera>
#include <osg/Geode>
#include <osg/observer_ptr>

// The coordinate axes in the view's lower-left corner: a head-up camera that
// copies only the rotation of the main camera's view, so the axes turn with
// the model but keep their place and size. The main camera is observed, not
// owned: without it the axes keep their last view.
class VISTACORE_API HUDAxis : public osg::Camera {
public:
    // The eye stands this far from the axes, along the main view's direction.
    static constexpr double kEyeDistance = 8.0;

    HUDAxis() = default;
    HUDAxis(const HUDAxis& other, const osg::CopyOp& copyOp = osg::CopyOp::SHALLOW_COPY);

    osg::Object* cloneType() const override { return new HUDAxis(); }
    osg::Object* clone(const osg::CopyOp& copyOp) const override { return new HUDAxis(*this, copyOp); }
    bool isSameKindAs(const osg::Object* object) const override {
        return dynamic_cast<const HUDAxis*>(object) != nullptr;
    }
    const char* className() const override { return "HUDAxis"; }
    const char* libraryName() const override { return "osg"; }
    void accept(osg::NodeVisitor& visitor) override;

    void setMainCamera(osg::Camera* camera) { mMainCamera = camera; }
    osg::Camera* mainCamera() const { return mMainCamera.get(); }

    // A cull traversal first takes the main camera's view matrix with its
    // translation replaced by (0, 0, -kEyeDistance); other traversals change
    // nothing. Then the children are traversed. accept takes it as well,
    // before the cull applies this camera, so that a frame draws the axes
    // turned as that frame's main camera.
    void traverse(osg::NodeVisitor& visitor) override;

protected:
    ~HUDAxis() override = default;

private:
    // In a cull traversal: the view matrix as traverse describes it.
    void followMainCamera(osg::NodeVisitor& visitor);

    osg::observer_ptr<osg::Camera> mMainCamera;
};

// A new geode with the three axes of length `length` from the origin, x red,
// y green, z blue, as lines; lighting off, depth test LESS over the range
// 0-0.0001 so that the axes stand in front of anything in their viewport.
VISTACORE_API osg::ref_ptr<osg::Geode> createAxes(float length);
