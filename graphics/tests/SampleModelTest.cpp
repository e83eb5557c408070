// The committed sample model holds what its table says.
#include "GraphicsTestSupport.h"
#include "SampleModel.h"

#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "runtime/HvRxClass.h"

namespace {

using SampleModelTest = SessionTest;

const wchar_t* className(SampleSolid::Kind kind) {
    switch (kind) {
    case SampleSolid::kBox:
        return L"HvSpBox";
    case SampleSolid::kCylinder:
        return L"HvSpCylinder";
    case SampleSolid::kSphere:
        return L"HvSpSphere";
    case SampleSolid::kCone:
        return L"HvSpCone";
    }
    return L"";
}

TEST_F(SampleModelTest, CommittedFileHoldsTheTable) {
    ASSERT_EQ(mSession->readModel(sampleModelPath()), 0) << sampleModelPath();
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    const std::vector<SampleSolid>& solids = sampleSolids();
    ASSERT_EQ(ids.length(), static_cast<int32_t>(solids.size()));
    for (size_t i = 0; i < solids.size(); ++i) {
        SCOPED_TRACE(i);
        RkDbObject* object = nullptr;
        ASSERT_EQ(hvdbOpenRkDbEntity(object, ids[static_cast<int32_t>(i)], 0, false), 0);
        RkDbEntity* entity = RkDbEntity::cast(object);
        EXPECT_EQ(std::wstring(entity->isA()->name()), className(solids[i].kind));
        EXPECT_EQ(entity->transparency(), solids[i].transparency);
        EXPECT_EQ(entity->colorIndex() == 256, solids[i].byLayer);
        if (!solids[i].byLayer) {
            EXPECT_EQ(entity->color(), HvDbCmColor(solids[i].red, solids[i].green, solids[i].blue));
        } else {
            EXPECT_EQ(std::wstring(entity->layer()), kSampleLayerName);
        }
        entity->close();
    }
}

// Writes the sample file anew from the table (run on purpose with
// --gtest_also_run_disabled_tests).
TEST_F(SampleModelTest, DISABLED_WriteSampleFile) {
    addSampleModel(db());
    EXPECT_EQ(db()->saveAs(sampleModelPath().wstring().c_str()), Vand::eOk);
}

}  // namespace
