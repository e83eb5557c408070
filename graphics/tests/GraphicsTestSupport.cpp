/*
 * Supports graphics tests from scene set-up to checking what gets drawn. The fixture makes a fresh
 * model session per test, and its helpers put entities and layers into that session's database and
 * lead from an entity to its scene node. Free functions then search the scene graph by name, or
 * run a cull pass by hand without a window and list the drawables it collected. For checks on real
 * pixels, a picture is captured through the session's view to a temporary file, read back, and
 * sampled at world points through a stored matrix.
 */
#include "GraphicsTestSupport.h"

#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "geometry/RkGeVector.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/SharedFixtures.h"

#include <osg/NodeVisitor>
#include <osg/Viewport>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

std::filesystem::path renderModelProgram() { return platform::programFolder() / "RenderModel"; }

// A fatal assertion here makes GoogleTest skip the test body, so tests may use the session without
// checking it; TearDown still runs.
void SessionTest::SetUp() {
    mSession = std::make_unique<ModelSession>(renderModelProgram());
    ASSERT_TRUE(mSession->ready()) << mSession->error();
}

void SessionTest::TearDown() { mSession.reset(); }

// A null layer leaves the entity's own layer setting alone. The check on adding is non-fatal, so
// the entity is returned even when the database refuses it.
RkDbEntity* SessionTest::addEntity(RkDbEntity* entity, const DbObjectId& layer) {
    if (!layer.isNull()) entity->setLayer(layer);
    entity->ChangeAttribute(1);
    EXPECT_EQ(db()->addKtDbEntity(entity), Vand::eOk);
    return entity;
}

DbObjectId SessionTest::addLayer(const wchar_t* name, uint8_t red, uint8_t green, uint8_t blue,
                                 HvDbLayerTableRecord** record) {
    HvDbLayerTable* layers = nullptr;
    EXPECT_EQ(db()->getLayerTable(layers, KtDb::kForWrite), Vand::eOk);
    auto* layer = new HvDbLayerTableRecord();
    layer->setName(name);
    layer->setColor(HvDbCmColor(red, green, blue));
    DbObjectId id;
    layers->add(id, layer);
    layers->close();
    if (record) *record = layer;
    return id;
}

RkGsOsgNode* SessionTest::nodeOf(const RkDbEntity* entity) {
    // The cast gives null both for an entity without a node and for a node of another class, so
    // groupOf needs just one test.
    return entity ? dynamic_cast<RkGsOsgNode*>(entity->gsNode()) : nullptr;
}

osg::Group* SessionTest::groupOf(const RkDbEntity* entity) {
    RkGsOsgNode* node = nodeOf(entity);
    return node ? node->getOsgGroup() : nullptr;
}

namespace {

class NameFinder : public osg::NodeVisitor {
public:
    explicit NameFinder(std::string name) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), mName(std::move(name)) {
        // With every bit set in the override, nodes whose own mask is 0 are still visited, so
        // hidden nodes are found and counted too.
        setNodeMaskOverride(~0u);
    }
    void apply(osg::Node& node) override {
        if (node.getName() == mName) {
            // Traversal goes parent before child, so this keeps the topmost match on the first
            // path. It continues below a match, and a node with two parents is counted once per
            // path.
            if (!first) first = &node;
            ++count;
        }
        traverse(node);
    }
    osg::Node* first = nullptr;
    int count = 0;

private:
    std::string mName;
};

}  // namespace

osg::Node* findNamed(osg::Node* node, const std::string& name) {
    NameFinder finder(name);
    if (node) node->accept(finder);
    return finder.first;
}

int countNamed(osg::Node* node, const std::string& name) {
    NameFinder finder(name);
    if (node) node->accept(finder);
    return finder.count;
}

std::string childNames(const osg::Group* group) {
    std::string names;
    // Testing the group in the loop condition makes a null group give the same empty string as a
    // childless one. Children named "a", "" and "b" give "a||b".
    for (unsigned int i = 0; group && i < group->getNumChildren(); ++i) {
        if (i > 0) names += "|";
        names += group->getChild(i)->getName();
    }
    return names;
}

KtArray<RkGePoint*>& MeshLists::points(std::initializer_list<RkGePoint> list) {
    return points(std::vector<RkGePoint>(list));
}

KtArray<RkGePoint*>& MeshLists::points(const std::vector<RkGePoint>& list) {
    KtArray<RkGePoint*>& array = mPointLists.emplace_back();
    // Growing a deque at its end leaves references to its elements valid, so the stored addresses
    // survive later calls; a vector could move the points. Only x is tested for NaN: with NaN in
    // the second of three points, the array has three entries, the middle one null, and mPoints
    // grows by two.
    for (const RkGePoint& point : list) array.append(std::isnan(point.x) ? nullptr : &mPoints.emplace_back(point));
    return array;
}

KtArray<RkGeTriangle*>& MeshLists::triangles(std::initializer_list<std::array<int32_t, 3>> list) {
    KtArray<RkGeTriangle*>& array = mTriangleLists.emplace_back();
    for (const auto& corners : list) array.append(&mTriangles.emplace_back(RkGeTriangle{{corners[0], corners[1], corners[2]}}));
    return array;
}

KtArray<int32_t>& MeshLists::ints(std::initializer_list<int32_t> list) {
    KtArray<int32_t>& array = mIndexLists.emplace_back();
    for (int32_t value : list) array.append(value);
    return array;
}

std::filesystem::path sharedFixtureFolder(const char* kind) {
    const std::filesystem::path folder = sharedFixture(kind);
    return std::filesystem::is_directory(folder) ? folder : std::filesystem::path();
}

namespace {

// Walks bins in drawing order: negative-numbered children, the bin's own leaves, then the rest.
// With children -1 and 10, the leaves of -1 come first and those of 10 last.
void collectDrawn(const osgUtil::RenderBin& bin, std::vector<CulledDrawable>& drawn) {
    const bool depthSorted = bin.getSortMode() != osgUtil::RenderBin::SORT_BY_STATE &&
                             bin.getSortMode() != osgUtil::RenderBin::TRAVERSAL_ORDER;
    const osgUtil::RenderBin::RenderBinList& bins = bin.getRenderBinList();
    for (const auto& [number, child] : bins)
        if (number < 0) collectDrawn(*child, drawn);
    for (const osgUtil::StateGraph* graph : bin.getStateGraphList())
        for (const osg::ref_ptr<osgUtil::RenderLeaf>& leaf : graph->_leaves)
            drawn.push_back({leaf->getDrawable(), depthSorted});
    for (const osgUtil::RenderLeaf* leaf : bin.getRenderLeafList()) drawn.push_back({leaf->getDrawable(), depthSorted});
    for (const auto& [number, child] : bins)
        if (number >= 0) collectDrawn(*child, drawn);
}

}  // namespace

std::vector<CulledDrawable> culledDrawables(osg::Node* scene, const osg::Matrix& view, const osg::Matrix& projection,
                                            std::pair<double, double>* nearFar) {
    osg::ref_ptr<osgUtil::CullVisitor> cull = new osgUtil::CullVisitor();
    osg::ref_ptr<osgUtil::StateGraph> graph = new osgUtil::StateGraph();
    osg::ref_ptr<osgUtil::RenderStage> stage = new osgUtil::RenderStage();
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, 800, 600);
    // The visitor needs its state graph and render stage before it meets a drawable, and the
    // viewport and both matrices on its stacks before it can cull. The pops below mirror the
    // pushes in reverse.
    cull->reset();
    cull->setStateGraph(graph.get());
    cull->setRenderStage(stage.get());
    stage->setViewport(viewport.get());
    cull->pushViewport(viewport.get());
    cull->pushProjectionMatrix(new osg::RefMatrix(projection));
    cull->pushModelViewMatrix(new osg::RefMatrix(view), osg::Transform::ABSOLUTE_RF);
    if (scene) scene->accept(*cull);
    cull->popModelViewMatrix();
    cull->popProjectionMatrix();
    cull->popViewport();
    // Read after the projection is popped, since that step completes the near plane calculation.
    // If nothing was culled in, near stays greater than far.
    if (nearFar) *nearFar = {cull->getCalculatedNearPlane(), cull->getCalculatedFarPlane()};
    std::vector<CulledDrawable> drawn;
    collectDrawn(*stage, drawn);
    return drawn;
}

std::vector<CulledDrawable> culledDrawables(osg::Node* scene, const osg::Vec3& direction) {
    const osg::BoundingSphere bound = scene ? scene->getBound() : osg::BoundingSphere();
    // A null or empty scene falls back to radius 1 around the origin. For radius 2 the eye stands
    // 8 away with planes at 2 and 20, so the sphere, spanning 6 to 10, fits between them. The
    // direction must be neither zero nor parallel to z, the up vector used here.
    const float radius = bound.valid() && bound.radius() > 0.0f ? bound.radius() : 1.0f;
    osg::Vec3 towardsEye = direction;
    towardsEye.normalize();
    const osg::Vec3 eye = bound.center() + towardsEye * (radius * 4.0f);
    return culledDrawables(scene, osg::Matrix::lookAt(eye, bound.center(), osg::Vec3(0, 0, 1)),
                           osg::Matrix::perspective(60.0, 800.0 / 600.0, radius, radius * 10.0));
}

size_t timesCulled(const std::vector<CulledDrawable>& culled, const osg::Drawable* drawable) {
    // Compares addresses, so a drawable shared by two visible parents counts twice.
    return static_cast<size_t>(std::count_if(culled.begin(), culled.end(),
                                             [drawable](const CulledDrawable& c) { return c.drawable == drawable; }));
}

bool ViewPicture::take(ModelSession& session, const osg::Vec3d& eye, const osg::Vec3d& target, const osg::Vec3d& up,
                       int width, int height) {
    RkGsOsgView* view = session.view();
    if (!view || !view->kernel()) return false;
    view->setView(RkGePoint(eye.x(), eye.y(), eye.z()), RkGePoint(target.x(), target.y(), target.z()),
                  RkGeVector(up.x(), up.y(), up.z()), 0.0, 0.0, 0);
    // The process id separates test programs running at once, and the counter separates pictures
    // within one process.
    static int taken = 0;
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("view-picture-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(++taken) + ".png");
    RkGsRect rect;
    rect.right = width;
    rect.bottom = height;
    const bool drawn = view->captureToFileAtSize(platform::utf8ToWide(file.string()).c_str(), 0, 0, rect);
    mImage = drawn ? scenefiles::readImageFile(file.string()) : nullptr;
    std::error_code ignored;
    // The error_code overload keeps a failed removal, such as when no file was written, from
    // throwing.
    std::filesystem::remove(file, ignored);
    if (!mImage || mImage->s() != width || mImage->t() != height) return false;
    const osg::Camera* camera = view->kernel()->getCamera();
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, width, height);
    // OSG multiplies row vectors from the left, so the factors apply in reading order: world to
    // eye, eye to clip, clip to pixels. In a 400-pixel-wide picture, a point at the centre of the
    // view lands at x = 200.
    mToWindow = camera->getViewMatrix() * camera->getProjectionMatrix() * viewport->computeWindowMatrix();
    return true;
}

osg::Vec4 ViewPicture::colourAtPixel(int x, int y) const {
    if (!mImage || x < 0 || y < 0 || x >= mImage->s() || y >= mImage->t()) return osg::Vec4();
    return mImage->getColor(static_cast<unsigned>(x), static_cast<unsigned>(y));
}

osg::Vec4 ViewPicture::colourAt(const osg::Vec3d& world) const {
    const osg::Vec3d window = windowOf(world);
    // Floor rather than a plain cast, which rounds towards zero: -0.4 would become pixel 0 and
    // count as inside, whereas floor gives -1 and transparent black. Depth is not compared, so a
    // hidden point yields the colour of whatever covers it.
    return colourAtPixel(static_cast<int>(std::floor(window.x())), static_cast<int>(std::floor(window.y())));
}

bool dominantChannel(const osg::Vec4& colour, int channel, float margin) {
    for (int other = 0; other < 3; ++other) {
        // Alpha is ignored and the comparison is strict. With margin 0.2, red in (0.9, 0.6, 0.1)
        // passes since 0.9 exceeds 0.8, but in (0.7, 0.6, 0.1) it fails.
        if (other != channel && !(colour[channel] > colour[other] + margin)) return false;
    }
    return true;
}
