/*
 * Saves databases holding shapes to real model files in a temporary folder and reads them into new
 * databases. The first test compares each shape's record bytes before and after, for two file
 * extensions. The second follows the material link of a mesh part through a single file and
 * through a sliced publication. Both find the entities read in the block named *Model3D.
 */
#include "SolidpartsTestSupport.h"

#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatahttp.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"
#include "runtime/HvRxClass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives null when the block table cannot be opened. The status of the lookup by name is not passed
// on, so callers check the pointer before using it.
HvDbBlockTableRecord* modelSpace(HvDbDatabase& db) {
    HvDbBlockTable* blocks = nullptr;
    if (db.getBlockTable(blocks, KtDb::kForRead) != Vand::eOk) return nullptr;
    HvDbBlockTableRecord* model = nullptr;
    blocks->getAt(L"*Model3D", model, KtDb::kForRead);
    return model;
}

// Gives each test an empty folder. The process id in its name keeps test processes running at the
// same time apart, and clearing it first removes what an earlier run with the same id may have
// left.
class ShapeModelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = fs::temp_directory_path() / ("solidparts-model-" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    fs::path mFolder;
};

TEST_F(ShapeModelFileTest, OneOfEachShapeRoundTripsThroughTheModelFile) {
    HvDbDatabase db;
    std::vector<RkDbEntity*> shapes = oneOfEachShape();
    std::vector<std::vector<uint8_t>> written;
    for (RkDbEntity* shape : shapes) {
        ASSERT_EQ(db.addKtDbEntity(shape), Vand::eOk) << shape->isA()->name();
    }
    // Taken once every shape has been added, so the bytes describe the entities in the state in
    // which they are saved.
    for (RkDbEntity* shape : shapes) written.push_back(recordOf(*shape));

    // The same database is saved twice, so the first save must leave its entities unchanged for
    // the second.
    for (const char* name : {"shapes.hvb", "shapes.hvp"}) {
        SCOPED_TRACE(name);
        const std::wstring file = (mFolder / name).wstring();
        ASSERT_EQ(db.saveAs(file.c_str()), Vand::eOk);

        // A new database for each file, so entities from the first read cannot stand in for those
        // of the second.
        HvDbDatabase back(false, false);
        ASSERT_EQ(back.readFile(file.c_str()), Vand::eOk);
        HvDbBlockTableRecord* model = modelSpace(back);
        ASSERT_NE(model, nullptr);
        // Checked before the loop, which indexes both lists with the same i and so also expects
        // the order of adding to survive.
        ASSERT_EQ(model->entities().length(), static_cast<int32_t>(shapes.size()));
        for (size_t i = 0; i < shapes.size(); ++i) {
            RkDbEntity* read = model->entities()[static_cast<int32_t>(i)];
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->isA(), shapes[i]->isA()) << i;
            // Equal records mean that every filed value came back; state that a shape does not
            // file is not covered by this.
            EXPECT_EQ(recordOf(*read), written[i]) << "record of " << shapes[i]->isA()->name();
        }
    }
}

// A multi mesh keeps the material of each part by id; read back, from one
// model file or in slices, each part names the material record of the
// database read, as the mesh's own step of the read's binding sets it.
TEST_F(ShapeModelFileTest, AMultiMeshReadBackLinksItsPartsToTheMaterialsRead) {
    HvDbDatabase db;
    HvDbMaterialTextureTableRecord* material = addMaterialRecord(db, L"1_HvDbMaterialTextureTableRecord");
    ASSERT_NE(material, nullptr);
    auto* multi = new HvMulSpTriMesh();
    for (int i = 0; i < 2; ++i) {
        auto* part = new HvSpTriMesh();
        // Part 0 starts at x = 0 and part 1 at x = 1. Adding 0.0 turns the int into a double,
        // since a braced list does not accept the narrowing conversion.
        part->PointArray(valuePoints({{i + 0.0, 0, 0}, {i + 1.0, 0, 0}, {i + 0.0, 1, 0}}));
        // Only part 0 gets a material, so a link wrongly given to every part would show in part 1.
        if (i == 0) part->MaterialTextureTableRecordId(material->objectId());
        multi->AddTriMesh(part);
    }
    ASSERT_EQ(db.addKtDbEntity(multi), Vand::eOk);

    const fs::path sliced = mFolder / "sliced";
    fs::create_directories(sliced);
    {
        // The calls depend on their order: database and folder are set first, the index is opened
        // before the entity is saved and released after the config file. The block ends the
        // publisher before anything is read.
        HvDbDatahttp publisher;
        publisher.SetOperDatabase(&db);
        ASSERT_TRUE(publisher.SetSavePath((sliced.wstring() + L"/").c_str()));
        publisher.initIndexFile(nullptr);
        publisher.SetCliceFileMax(7340032);
        HvDbDatahttp::IdArray ids;
        ids.append(multi->objectId());
        ASSERT_EQ(publisher.SaveEntity(ids), Vand::eOk);
        publisher.SaveConFigFile(nullptr);
        ASSERT_TRUE(publisher.releaseIndexFile());
    }
    const std::wstring single = (mFolder / "multi.hvb").wstring();
    ASSERT_EQ(db.saveAs(single.c_str()), Vand::eOk);

    for (const std::wstring& file : {single, (sliced / "RkHc_Index_.hvb").wstring()}) {
        SCOPED_TRACE(fs::path(file).filename().string());
        HvDbDatabase back(false, false);
        ASSERT_EQ(back.readFile(file.c_str()), Vand::eOk);
        HvDbBlockTableRecord* model = modelSpace(back);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->entities().length(), 1);
        auto* read = HvMulSpTriMesh::cast(model->entities()[0]);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetSubNum(), 2);
        const HvDbMaterialTextureTable* readTable = back.ImpDatabase()->mMaterialTextureTable;
        ASSERT_NE(readTable, nullptr);
        ASSERT_EQ(readTable->records().length(), 1);
        // Compares addresses: the part must point to the record owned by the database just read,
        // not to an equal one in the database that was saved.
        EXPECT_EQ(read->GetSubMesh(0)->MaterialTextureTableRecordId().object(), readTable->records()[0]);
        EXPECT_EQ(read->GetSubMesh(1)->MaterialTextureTableRecordId().object(), nullptr);
    }
}

}  // namespace
