#pragma once

// What the graphics tests share: a session of the database library with a
// current document and a scene model of the loaded graphics library, with
// the shape module loaded; helpers that add entities and layers and find
// nodes in the scene by name.

#include "database/DbObjectId.h"
#include "database/RkGeTriMesh.h"
#include "graphics/tools/ModelSession.h"

#include <gtest/gtest.h>
#include <osg/Drawable>
#include <osg/Group>
#include <osg/Matrix>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class HvDbDatabase;
class HvDbLayerTableRecord;
class RkDbEntity;
class RkGsOsgNode;

// The program whose module list the sessions load: RenderModel's lists the
// shape module.
std::filesystem::path renderModelProgram();

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HvDbDatabase* db() const { return mSession->database(); }
    osg::Group* root() const { return mSession->root(); }

    // Appends the entity to "*Model3D" (on `layer` when given), marked to be
    // drawn; answers it.
    RkDbEntity* addEntity(RkDbEntity* entity, const DbObjectId& layer = DbObjectId());
    // Adds a layer record of the colour; answers its id and record.
    DbObjectId addLayer(const wchar_t* name, uint8_t red, uint8_t green, uint8_t blue,
                        HvDbLayerTableRecord** record = nullptr);
    // The scene node and group of a drawable (null when it has none).
    static RkGsOsgNode* nodeOf(const RkDbEntity* entity);
    static osg::Group* groupOf(const RkDbEntity* entity);

    std::unique_ptr<ModelSession> mSession;
};

// The first node of that name at or below `node`, or null.
osg::Node* findNamed(osg::Node* node, const std::string& name);
// How many nodes of that name stand at or below `node`.
int countNamed(osg::Node* node, const std::string& name);
// The names of the group's children, "" for unnamed ones, joined by "|".
std::string childNames(const osg::Group* group);

// The drawables the cull visitor hands over for drawing when the scene is
// seen through an 800 × 600 viewport with the view and projection matrices,
// the near and far planes following the scene as a view's do; in the order
// they are drawn, with whether their bin sorts them by depth.
struct CulledDrawable {
    const osg::Drawable* drawable;
    bool depthSorted;
};
// With `nearFar`, the near and far distances the cull found the scene at go
// there.
std::vector<CulledDrawable> culledDrawables(osg::Node* scene, const osg::Matrix& view, const osg::Matrix& projection,
                                            std::pair<double, double>* nearFar = nullptr);
// The same from a perspective camera 60° wide that looks at the scene's
// bounding sphere from `direction`, the sphere in full view.
std::vector<CulledDrawable> culledDrawables(osg::Node* scene, const osg::Vec3& direction = osg::Vec3(1, -2, 1.5f));
// How many of the drawables are `drawable`.
size_t timesCulled(const std::vector<CulledDrawable>& culled, const osg::Drawable* drawable);

// Point, triangle and index lists that a test hands to the drawing
// operations; the lists and the records they point to live as long as this
// object.
class MeshLists {
public:
    MeshLists() = default;
    MeshLists(const MeshLists&) = delete;
    MeshLists& operator=(const MeshLists&) = delete;

    // The points in order; a point whose x is NaN stands for a null entry.
    KtArray<RkGePoint*>& points(std::initializer_list<RkGePoint> list);
    KtArray<RkGePoint*>& points(const std::vector<RkGePoint>& list);
    KtArray<RkGeTriangle*>& triangles(std::initializer_list<std::array<int32_t, 3>> list);
    KtArray<int32_t>& ints(std::initializer_list<int32_t> list);

private:
    std::deque<RkGePoint> mPoints;
    std::deque<RkGeTriangle> mTriangles;
    std::deque<KtArray<RkGePoint*>> mPointLists;
    std::deque<KtArray<RkGeTriangle*>> mTriangleLists;
    std::deque<KtArray<int32_t>> mIndexLists;
};

// A picture drawn by the session's off-screen view (open it first), seen
// from an eye towards a target with a 30-degree perspective, and where world
// points show in it.
class ViewPicture {
public:
    // Draws the picture; false when it could not be drawn or read back.
    bool take(ModelSession& session, const osg::Vec3d& eye, const osg::Vec3d& target, const osg::Vec3d& up,
              int width = 400, int height = 300);
    // The window position (pixels, y up) of the world point.
    osg::Vec3d windowOf(const osg::Vec3d& world) const { return world * mToWindow; }
    // The colour (0 to 1) shown where the world point stands; transparent
    // black when it stands outside the picture.
    osg::Vec4 colourAt(const osg::Vec3d& world) const;
    osg::Vec4 colourAtPixel(int x, int y) const;
    const osg::Image* image() const { return mImage.get(); }

private:
    osg::ref_ptr<osg::Image> mImage;
    osg::Matrixd mToWindow;
};

// Whether the colour's `channel` (0 red, 1 green, 2 blue) stands above both
// others by more than `margin`.
bool dominantChannel(const osg::Vec4& colour, int channel, float margin = 0.2f);

// The folder of the shared real-world files of a kind ("3ds", "dxf", "osg"),
// beside the source tree; empty when it is not there.
std::filesystem::path sharedFixtureFolder(const char* kind);
