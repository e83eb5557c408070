#include "SolidpartsTestSupport.h"

#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "runtime/HvRxClass.h"
#include "shapes/HvDriverPathLine.h"
#include "shapes/HvSpArc.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCircle.h"
#include "shapes/HvSpComboX.h"
#include "shapes/HvSpCone.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpPoint.h"
#include "shapes/HvSpPolyline.h"
#include "shapes/HvSpSectPline.h"
#include "shapes/HvSpSphere.h"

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

// One shape of every kind this library files, each with fields of its own set.
std::vector<RkDbEntity*> oneOfEachShape() {
    std::vector<RkDbEntity*> shapes;
    auto* box = new HvSpBox();
    box->Center(RkGePoint(1, 2, 3));
    box->LengthX(4);
    box->LengthY(5);
    box->LengthZ(6);
    box->ImagePath("textures/砖.png");
    shapes.push_back(box);
    auto* cylinder = new HvSpCylinder();
    cylinder->Center(RkGePoint(-1, 0, 2));
    cylinder->Radius(0.5);
    cylinder->Height(3);
    shapes.push_back(cylinder);
    auto* cone = new HvSpCone();
    cone->Center(RkGePoint(0, 7, 0));
    cone->Radius(2);
    cone->Height(9);
    shapes.push_back(cone);
    auto* sphere = new HvSpSphere();
    sphere->Center(RkGePoint(3, 3, 3));
    sphere->Radius(1.25);
    shapes.push_back(sphere);
    shapes.push_back(new HvSpComboX());
    auto* points = new HvSpPoint();
    RkGePoint a(1, 1, 1), b(2, 2, 2);
    KtArray<RkGePoint*> pointers(0, 8);
    pointers.append(&a);
    pointers.append(&b);
    points->pointArray(pointers);
    shapes.push_back(points);
    auto* polyline = new HvSpPolyline();
    polyline->PointArray(valuePoints({RkGePoint(0, 0, 0), RkGePoint(5, 0, 0), RkGePoint(5, 5, 1)}));
    shapes.push_back(polyline);
    auto* arc = new HvSpArc();
    arc->ArcCenter(RkGePoint(0, 0, 1));
    arc->StartAngle(0.25);
    arc->EndAngle(2.5);
    arc->Radius(4);
    arc->Delta_Angle(0.1);
    shapes.push_back(arc);
    auto* circle = new HvSpCircle();
    circle->Center(RkGePoint(9, 9, 0));
    circle->Radius(2);
    circle->Num(24);
    shapes.push_back(circle);
    auto* sweep = new HvSpSectPline();
    EXPECT_EQ(sweep->SetSectRectAndPline(2, 1, valuePoints({RkGePoint(0, 0, 0), RkGePoint(10, 0, 0)})), 1);
    shapes.push_back(sweep);
    shapes.push_back(new HvDriverPathLine());
    return shapes;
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
