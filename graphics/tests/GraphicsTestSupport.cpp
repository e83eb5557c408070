#include "GraphicsTestSupport.h"

#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "platform/os/Folders.h"

#include <osg/NodeVisitor>

#include <cmath>
#include <cstdlib>

std::filesystem::path renderModelProgram() { return platform::programFolder() / "RenderModel"; }

void SessionTest::SetUp() {
    mSession = std::make_unique<ModelSession>(renderModelProgram());
    ASSERT_TRUE(mSession->ready()) << mSession->error();
}

void SessionTest::TearDown() { mSession.reset(); }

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
        setNodeMaskOverride(~0u);
    }
    void apply(osg::Node& node) override {
        if (node.getName() == mName) {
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
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    if (!source) return {};
    std::filesystem::path folder = std::filesystem::absolute(source);
    for (int up = 0; up < 3 && !folder.empty(); ++up, folder = folder.parent_path()) {
        const std::filesystem::path candidate = folder.parent_path() / "shared" / "fixtures" / kind;
        if (std::filesystem::is_directory(candidate)) return candidate;
    }
    return {};
}
