/*
 * Checks the layer and entity helpers of the module, both as methods of RkReadWriteTool and as
 * free functions on the working database. The tool works between Init and Release, while the free
 * functions need neither. Both report failures as status numbers, and a refused object stays with
 * the caller, which is why objects expected to be refused are held in smart pointers. The
 * conversion to a universal shape is fed by a hand-made scene node instead of a drawn one. Further
 * tests cover the placement matrix and the service object that goes when the module is unloaded.
 */
#include "PluginsTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "database/RkGsNode.h"
#include "geometry/RkGeVector.h"
#include "modules/plugins/Murokit.h"
#include "modules/plugins/RkReadWriteTool.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpUnivesal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Takes the working database away for the life of the object.
class NoWorkingDatabase {
public:
    NoWorkingDatabase() : mSaved(dbHostApplicationServices()->workingDatabase()) {
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    // Runs on every way out of the scope, including a failed ASSERT, so the fixture gets its
    // database back.
    ~NoWorkingDatabase() { dbHostApplicationServices()->setWorkingDatabase(mSaved); }

private:
    // Only remembered, not owned.
    HvDbDatabase* mSaved;
};

// A scene node with triangle corners or a model file, as the graphics system makes them.
class ConvertedNode : public RkGsNode {
public:
    ConvertedNode(std::vector<RkGePoint> corners, std::wstring modelFile)
        : mCorners(std::move(corners)), mModelFile(std::move(modelFile)) {}
    bool computeBounds(RkDbExtents&) override { return false; }
    bool blink() override { return false; }
    void* drawGraphBase() override { return nullptr; }
    int setAttributeChanged(int) override { return 0; }
    // An empty file name means that the node has none, and name is then left untouched.
    bool getModelFileName(std::wstring& name) const override {
        if (mModelFile.empty()) return false;
        name = mModelFile;
        return true;
    }
    // Empties the caller's array first, so that no earlier points remain, and answers false for a
    // node without corners.
    bool getTriangleCorners(KtArray<RkGePoint>& points) override {
        points.setLength(0);
        for (const RkGePoint& corner : mCorners) points.append(corner);
        return !mCorners.empty();
    }

private:
    std::vector<RkGePoint> mCorners;
    std::wstring mModelFile;
};

// A layer record of that name added to the working database's layer table.
DbObjectId addLayer(const wchar_t* name) {
    HvDbLayerTable* layers = nullptr;
    dbHostApplicationServices()->workingDatabase()->getSymbolTable(layers, KtDb::kForWrite);
    auto* record = new HvDbLayerTableRecord();
    record->setName(name);
    DbObjectId id;
    // Once added, the record belongs to the table. That is why it is closed below and not deleted.
    EXPECT_EQ(layers->add(id, record), Vand::eOk);
    record->close();
    layers->close();
    return id;
}

using MurokitTest = PluginsTest;

TEST_F(MurokitTest, LayersAreListedInOrdinalOrderAndFoundInAnyCase) {
    // Added before "a" on purpose. Ordinal order compares character codes, '0' (48), 'B' (66), 'a'
    // (97), while an order that ignores case would put "a" before "B".
    const DbObjectId upper = addLayer(L"B");
    const DbObjectId lower = addLayer(L"a");
    RkReadWriteTool tool;
    ASSERT_EQ(tool.Init(), Vand::eOk);
    HvDbObjectIdArray ids;
    ASSERT_EQ(tool.GetAllLayerId(ids), Vand::eOk);
    DbObjectId zero;
    HvDbLayerTableRecord* found = nullptr;
    ASSERT_EQ(tool.FindLayerToModelSpace(L"0", found, KtDb::kForRead, false), Vand::eOk);
    zero = found->objectId();
    found->close();
    EXPECT_EQ(intIds(ids), (std::vector<int32_t>{zero.asIntId(), upper.asIntId(), lower.asIntId()}))
        << "\"0\" before \"B\" before \"a\"";

    // A record that was found is open and must be closed by the caller. The failed search further
    // down opens nothing, so there is nothing to close.
    ASSERT_EQ(tool.FindLayerToModelSpace(L"b", found, KtDb::kForRead, false), Vand::eOk);
    EXPECT_EQ(found->objectId(), upper);
    found->close();
    EXPECT_EQ(tool.FindLayerToModelSpace(L"none", found, KtDb::kForRead, false), Vand::eKeyNotFound);
    EXPECT_EQ(tool.Release(), Vand::eOk);
}

TEST_F(MurokitTest, EntitiesOnALayerAreFoundByNameInAnyCaseAndById) {
    const DbObjectId first = addBox({0, 0, 0}, L"Walls");
    // Lies on a different layer and between the two others, so the expected list must skip it.
    addBox({10, 0, 0});
    const DbObjectId third = addBox({20, 0, 0}, L"Walls");
    HvDbLayerTable* layers = nullptr;
    workingDb()->getSymbolTable(layers, KtDb::kForRead);
    DbObjectId walls;
    ASSERT_EQ(layers->getAt(L"Walls", walls), Vand::eOk);
    layers->close();
    const std::vector<int32_t> expected = {first.asIntId(), third.asIntId()};

    RkReadWriteTool tool;
    ASSERT_EQ(tool.Init(), Vand::eOk);
    HvDbObjectIdArray ids;
    // Filled beforehand to show that the call replaces the content: appending would list the first
    // box twice. The calls below reuse the array for the same reason.
    ids.append(first);
    EXPECT_EQ(tool.GetEntitysOnLayer(L"WALLS", ids), Vand::eOk);
    EXPECT_EQ(intIds(ids), expected);
    tool.Release();

    EXPECT_EQ(GetEntitysOnLayerByLayerName(L"walls", ids), 0);
    EXPECT_EQ(intIds(ids), expected);
    EXPECT_EQ(GetEntitysOnLayerByLayerID(walls, ids), 0);
    EXPECT_EQ(intIds(ids), expected);
    // An unknown layer is no error here: the status is 0 and the array comes back empty.
    EXPECT_EQ(GetEntitysOnLayerByLayerName(L"roof", ids), 0);
    EXPECT_TRUE(ids.isEmpty());
}

TEST_F(MurokitTest, AppendsAndAddsReportRefusalsAndLeaveTheObjectWithTheCaller) {
    RkReadWriteTool tool;
    ASSERT_EQ(tool.Init(), Vand::eOk);
    // A plain pointer, since the database owns the box once the add succeeds.
    auto* box = new HvSpBox();
    DbObjectId boxId;
    EXPECT_EQ(tool.AddEntityToModelSpace(boxId, box), Vand::eOk);
    EXPECT_FALSE(boxId.isNull());
    EXPECT_EQ(box->database(), workingDb());

    auto* layer = new HvDbLayerTableRecord();
    layer->setName(L"Rock");
    DbObjectId layerId;
    EXPECT_EQ(tool.AddLayerToModelSpace(layerId, layer), Vand::eOk);
    EXPECT_FALSE(layerId.isNull());

    // Names clash regardless of case, so "ROCK" is refused beside "Rock". The refused record
    // remains the test's, and the smart pointer frees it.
    auto duplicate = std::make_unique<HvDbLayerTableRecord>();
    duplicate->setName(L"ROCK");
    EXPECT_EQ(tool.AddLayerToModelSpace(duplicate.get()), Vand::eInvalidInput);
    HvDbObjectIdArray layerIds;
    tool.GetAllLayerId(layerIds);
    EXPECT_EQ(layerIds.length(), 2) << "\"0\" and \"Rock\": the table is unchanged";
    tool.Release();

    // addToModelSpace without a working database, and with one.
    auto* other = new HvSpBox();
    {
        // Lasts to the end of this block. The same box is then added with the database back in
        // place, which shows that the refusals left it usable.
        NoWorkingDatabase none;
        EXPECT_EQ(addToModelSpace(other), 35);
        HvDbObjectIdArray ids;
        EXPECT_EQ(GetEntitysOnLayerByLayerName(L"0", ids), 35);
        RkReadWriteTool without;
        EXPECT_EQ(without.Init(), 35);
        // Release succeeds even after a failed Init, so callers can pair the two without checking.
        EXPECT_EQ(without.Release(), Vand::eOk);
        EXPECT_EQ(without.AddEntityToModelSpace(other), Vand::eInvalidInput);
    }
    EXPECT_EQ(other->database(), nullptr);
    EXPECT_EQ(addToModelSpace(other), 0);
    EXPECT_EQ(other->database(), workingDb());
}

TEST_F(MurokitTest, AModelWithoutModelSpaceRefusesTheAppendAndTheEntityStaysWithTheCaller) {
    // Built without a model space, so the calls answer 3, unlike the 35 for having no working
    // database at all.
    HvDbDatabase bare(false, false);
    HvDbDatabase* saved = workingDb();
    dbHostApplicationServices()->setWorkingDatabase(&bare);
    // Freed by the test after the refusals. Had the database taken it, it would be deleted twice.
    auto entity = std::make_unique<HvSpBox>();
    EXPECT_EQ(addToModelSpace(entity.get()), 3);
    EXPECT_EQ(entity->database(), nullptr);
    RkReadWriteTool tool;
    EXPECT_EQ(tool.Init(), 3);
    EXPECT_EQ(tool.AddEntityToModelSpace(entity.get()), 3);
    EXPECT_EQ(tool.Release(), 0);
    // Must happen before bare is destroyed at the end of the test.
    dbHostApplicationServices()->setWorkingDatabase(saved);
}

TEST_F(MurokitTest, TheUniversalShapeTakesTheNodesTrianglesAndTheEntitysProperties) {
    const DbObjectId id = addBox({0, 0, 0}, L"Walls");
    auto* box = HvSpBox::cast(entityOf(id));
    box->setColorIndex(5, 1);
    HvSpUnivesal* converted = nullptr;
    // A box that was never drawn has no scene node to take triangles from. The output pointer must
    // stay null on this and the other refusals.
    EXPECT_FALSE(PluginsEntConvertToPlatUnivesalEnt(box, &converted)) << "never drawn";
    EXPECT_FALSE(PluginsEntConvertToPlatUnivesalEnt(nullptr, &converted));
    EXPECT_EQ(converted, nullptr);

    box->setGsNode(new ConvertedNode({}, L""));
    EXPECT_FALSE(PluginsEntConvertToPlatUnivesalEnt(box, &converted)) << "a node without triangles";
    EXPECT_EQ(converted, nullptr);
    // The test made this node, so it deletes it and clears the pointer before a new node is set.
    delete box->gsNode();
    box->setGsNode(nullptr);

    const std::vector<RkGePoint> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    box->setGsNode(new ConvertedNode(corners, L""));
    ASSERT_TRUE(PluginsEntConvertToPlatUnivesalEnt(box, &converted));
    // The result is in no database, so the test owns it.
    std::unique_ptr<HvSpUnivesal> owned(converted);
    ASSERT_EQ(owned->Points().length(), 3);
    EXPECT_EQ(owned->Points()[1].x, 1);
    EXPECT_EQ(owned->colorIndex(), 5);
    EXPECT_STREQ(owned->layer(), L"Walls");
    EXPECT_EQ(owned->database(), nullptr) << "the caller appends it";
}

TEST_F(MurokitTest, ThePlacementMatrixRotatesAboutYThenZAfterTheTranslation) {
    EXPECT_EQ(Get_XYZ_VH_Mat1(0, 0, 0, 0, 0), RkGeMatrix());
    RkGeMatrix translation;
    translation.setTranslation(RkGeVector(3, -4, 5));
    EXPECT_EQ(Get_XYZ_VH_Mat1(3, -4, 5, 0, 0), translation);

    // A point of the light's own frame turns about Y, then about Z, and is
    // then carried to (x, y, z).
    const RkGeMatrix placed = Get_XYZ_VH_Mat1(10, 20, 30, M_PI / 2, M_PI / 2);
    struct Case {
        RkGePoint local;
        RkGePoint placed;
    };
    for (const Case& c : {Case{{0, 0, 0}, {10, 20, 30}}, Case{{1, 0, 0}, {10, 20, 29}},
                          Case{{0, 1, 0}, {9, 20, 30}}, Case{{0, 0, 1}, {10, 21, 30}}}) {
        // Points are row vectors, so the matrix stands on the right.
        const RkGePoint moved = c.local * placed;
        EXPECT_NEAR(moved.x, c.placed.x, 1e-9);
        EXPECT_NEAR(moved.y, c.placed.y, 1e-9);
        EXPECT_NEAR(moved.z, c.placed.z, 1e-9);
    }
}

TEST_F(MurokitTest, TheModuleEntryAnnouncesTheServiceAndUnloadingDeletesItsObject) {
    auto* linker = HvRxImpDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker"));
    ASSERT_TRUE(linker->loadModule(L"Murokit.so", false, false));
    auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary"));
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->at(kMurokitServiceName), nullptr) << "the announcement stores nothing";
    // Stored by the test but not deleted by it: unloading has to remove the entry and the object.
    services->atPut(kMurokitServiceName, new PluginsServiceObject());
    ASSERT_TRUE(linker->unloadModule(L"Murokit.so", false));
    EXPECT_EQ(services->at(kMurokitServiceName), nullptr);
}

}  // namespace
