#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/AutoTransform>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osgGA/GUIEventHandler>

// Symbols for points that have no geometry of their own. Each icon is a
// group whose child auto-transform turns the symbol to the camera and keeps
// its size in screen pixels, so the sizes below are pixels.
namespace osgCore {

// The camera's rotation centre: a green sphere of radius 12, 85 % transparent
// and drawn over the model. Its group, auto-transform, geode and drawable are
// all named kName.
class VISTACORE_API IconRotatePoint : public osg::Group {
public:
    static constexpr const char* kName = "IconRotatePoint";
    static constexpr float kRadius = 12.0f;
    static constexpr int kTransparency = 85;

    IconRotatePoint();
    osg::AutoTransform* autoTransform() const { return mAutoTransform.get(); }
    osg::Geode* geode() const { return mGeode.get(); }

protected:
    ~IconRotatePoint() override = default;

private:
    osg::ref_ptr<osg::AutoTransform> mAutoTransform;
    osg::ref_ptr<osg::Geode> mGeode;
};

// A spot light: a red arrow along -z, the rim of a cone (72 points) and four
// of its sides, as lines.
class VISTACORE_API IconSpotLight : public osg::Group {
public:
    IconSpotLight();
    osg::AutoTransform* autoTransform() const { return mAutoTransform.get(); }
    osg::Geometry* geometry() const { return mGeometry.get(); }

protected:
    ~IconSpotLight() override = default;

private:
    osg::ref_ptr<osg::AutoTransform> mAutoTransform;
    osg::ref_ptr<osg::Geometry> mGeometry;
    osg::ref_ptr<osg::Geode> mGeode;
};

// A point light: a circle (72 points), a square inside it and eight rays, as
// lines in dark orange.
class VISTACORE_API IconPointLight : public osg::Group {
public:
    IconPointLight();
    osg::AutoTransform* autoTransform() const { return mAutoTransform.get(); }
    osg::Geometry* geometry() const { return mGeometry.get(); }

protected:
    ~IconPointLight() override = default;

private:
    osg::ref_ptr<osg::AutoTransform> mAutoTransform;
    osg::ref_ptr<osg::Geometry> mGeometry;
    osg::ref_ptr<osg::Geode> mGeode;
};

// One bone of a skeleton as a line from the origin; the update callback
// BoneIcon_EH moves the line's far end.
class VISTACORE_API BoneIcon : public osg::Geode {
public:
    BoneIcon();
    osg::Geometry* line() const { return mLine.get(); }
    osg::Vec3Array* ends() const { return mEnds.get(); }

    // The update callback of a bone icon, following the bone's transform.
    class VISTACORE_API BoneIcon_EH : public osgGA::GUIEventHandler {
    public:
        explicit BoneIcon_EH(osg::MatrixTransform* bone) : mBone(bone) {}
        // For an update traversal of a BoneIcon whose bone hangs under a
        // matrix transform: the line's second end becomes the origin
        // pre-multiplied by the inverse of the bone's matrix.
        void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

    private:
        osg::ref_ptr<osg::MatrixTransform> mBone;
    };

protected:
    ~BoneIcon() override = default;

private:
    osg::ref_ptr<osg::Geometry> mLine;
    osg::ref_ptr<osg::Vec3Array> mEnds;
};

}  // namespace osgCore
