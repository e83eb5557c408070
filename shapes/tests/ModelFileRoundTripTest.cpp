#include "SolidpartsTestSupport.h"

#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "runtime/HvRxClass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

HvDbBlockTableRecord* modelSpace(HvDbDatabase& db) {
    HvDbBlockTable* blocks = nullptr;
    if (db.getBlockTable(blocks, KtDb::kForRead) != Vand::eOk) return nullptr;
    HvDbBlockTableRecord* model = nullptr;
    blocks->getAt(L"*Model3D", model, KtDb::kForRead);
    return model;
}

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
    for (RkDbEntity* shape : shapes) written.push_back(recordOf(*shape));

    for (const char* name : {"shapes.hvb", "shapes.hvp"}) {
        SCOPED_TRACE(name);
        const std::wstring file = (mFolder / name).wstring();
        ASSERT_EQ(db.saveAs(file.c_str()), Vand::eOk);

        HvDbDatabase back(false, false);
        ASSERT_EQ(back.readFile(file.c_str()), Vand::eOk);
        HvDbBlockTableRecord* model = modelSpace(back);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->entities().length(), static_cast<int32_t>(shapes.size()));
        for (size_t i = 0; i < shapes.size(); ++i) {
            RkDbEntity* read = model->entities()[static_cast<int32_t>(i)];
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->isA(), shapes[i]->isA()) << i;
            EXPECT_EQ(recordOf(*read), written[i]) << "record of " << shapes[i]->isA()->name();
        }
    }
}

}  // namespace
