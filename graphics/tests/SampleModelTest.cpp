// The committed sample model holds what its table says.
#include "GraphicsTestSupport.h"
#include "SampleModel.h"

#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/RkDbEntity.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkImage.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvRxClass.h"
#include "shapes/HvSp3ds.h"
#include "shapes/HvSpTriMesh.h"

#include <osg/Image>

namespace {

using SampleModelTest = SessionTest;

// These must match the runtime class names of the shapes that makeSampleEntity creates for the
// same kinds.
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

// Reads the saved file into the session and compares each entity with the table row at the same
// index. After a change to the table this fails until DISABLED_WriteSampleFile has written the
// file again.
TEST_F(SampleModelTest, CommittedFileHoldsTheTable) {
    ASSERT_EQ(mSession->readModel(sampleModelPath()), 0) << sampleModelPath();
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    const std::vector<SampleSolid>& solids = sampleSolids();
    // Stops the test on a wrong count, so that the loop below can't index past the end of ids.
    ASSERT_EQ(ids.length(), static_cast<int32_t>(solids.size()));
    for (size_t i = 0; i < solids.size(); ++i) {
        SCOPED_TRACE(i);
        RkDbObject* object = nullptr;
        ASSERT_EQ(hvdbOpenRkDbEntity(object, ids[static_cast<int32_t>(i)], 0, false), 0);
        RkDbEntity* entity = RkDbEntity::cast(object);
        EXPECT_EQ(std::wstring(entity->isA()->name()), className(solids[i].kind));
        EXPECT_EQ(entity->transparency(), solids[i].transparency);
        // Comparing two truth values checks both directions: a by-layer row needs index 256, and
        // any other row must not have it.
        EXPECT_EQ(entity->colorIndex() == 256, solids[i].byLayer);
        if (!solids[i].byLayer) {
            EXPECT_EQ(entity->color(), HvDbCmColor(solids[i].red, solids[i].green, solids[i].blue));
        } else {
            // The entity has no colour of its own to compare, so its layer's name is checked.
            EXPECT_EQ(std::wstring(entity->layer()), kSampleLayerName);
        }
        entity->close();
    }
}

// The picture of the entity's first material-texture unit, decoded from the
// bytes the model keeps; null when a link is missing.
osg::Image* firstUnitPicture(const RkDbEntity* entity) {
    // Follows ids from the entity to its material record, from that record's unit 0 to the texture
    // record, and from there to the image. One object pointer serves both records in turn, so the
    // first is closed before the second is opened.
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbObject(object, entity->MaterialTextureTableRecordId(), 0, false) != 0) return nullptr;
    const auto* material = HvDbMaterialTextureTableRecord::cast(object);
    const RkDbTextureUnit* unit = material ? material->getTextureUnit(0) : nullptr;
    // Closing comes before the null test below, so a record that turned out to be of another class
    // is closed as well.
    object->close();
    if (!unit || hvdbOpenRkDbObject(object, unit->GetTextureTdId(), 0, false) != 0) return nullptr;
    const auto* texture = HvDbTextureTableRecord::cast(object);
    RkImage* image = texture ? texture->getImage() : nullptr;
    object->close();
    // The static_cast checks nothing at run time; it relies on GetImage handing out an osg::Image.
    return image ? static_cast<osg::Image*>(image->GetImage()) : nullptr;
}

TEST_F(SampleModelTest, CommittedTexturedFileHoldsTheSurfaceTheBoxAndThePicture) {
    ASSERT_EQ(mSession->readModel(texturedSampleModelPath()), 0) << texturedSampleModelPath();
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    ASSERT_EQ(ids.length(), 2);
    // The order in which addTexturedSampleModel adds them.
    const wchar_t* classes[] = {L"HvSpTriMesh", L"HvSpBox"};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        RkDbObject* object = nullptr;
        ASSERT_EQ(hvdbOpenRkDbEntity(object, ids[i], 0, false), 0);
        RkDbEntity* entity = RkDbEntity::cast(object);
        EXPECT_EQ(std::wstring(entity->isA()->name()), classes[i]);
        EXPECT_EQ(entity->color(), HvDbCmColor(255, 255, 255));
        osg::Image* picture = firstUnitPicture(entity);
        ASSERT_NE(picture, nullptr) << "the picture decodes from the model's own bytes";
        EXPECT_EQ(picture->s(), kSamplePictureSide);
        // The cast gives null for the box, so the mesh counts are checked for the surface alone.
        if (const HvSpTriMesh* surface = HvSpTriMesh::cast(entity)) {
            // 6 × 6 grid points make 36, and 5 × 5 cells of two triangles each make 50.
            EXPECT_EQ(surface->PointArray().length(), 36);
            EXPECT_EQ(surface->FaceIndexArray().length(), 50);
        }
        entity->close();
    }
}

// Write the sample files anew from their tables (run on purpose with
// --gtest_also_run_disabled_tests).
TEST_F(SampleModelTest, DISABLED_WriteSampleFile) {
    // Saves to the very path that CommittedFileHoldsTheTable reads, so a run replaces that file.
    addSampleModel(db());
    EXPECT_EQ(db()->saveAs(sampleModelPath().wstring().c_str()), Vand::eOk);
}

// Checks the kept model in three ways: the named path is gone, the bytes equal the fixture's, and
// a node for the shape is in the scene.
TEST_F(SampleModelTest, CommittedModel3dsFileKeepsTheModelAndDrawsIt) {
    ASSERT_EQ(mSession->readModel(model3dsSampleModelPath()), 0) << model3dsSampleModelPath();
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    ASSERT_EQ(ids.length(), 1);
    RkDbObject* object = nullptr;
    ASSERT_EQ(hvdbOpenRkDbEntity(object, ids[0], 0, false), 0);
    auto* shape = HvSp3ds::cast(object);
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(std::filesystem::exists(shape->ModelPath())) << "drawn from the kept bytes";
    const std::filesystem::path fixture = sharedFixtureFolder("3ds") / kSample3dsFixture;
    // The byte comparison is left out where the shared fixture isn't present; the other checks
    // still run.
    if (std::filesystem::exists(fixture)) {
        const std::string bytes = readTestFile(fixture);
        // Has to stop the test on a mismatch, because the next line reads bytes.size() bytes from
        // the shape's own buffer.
        ASSERT_EQ(shape->ModelByteCount(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(shape->ModelBytes()), bytes.size()), bytes);
    }
    object->close();
    // The node is looked up by the shape's model path, turned into UTF-8.
    EXPECT_NE(findNamed(root(), std::string(platform::wideToUtf8(shape->ModelPath()))), nullptr)
        << "the model stands in the scene";
}

TEST_F(SampleModelTest, DISABLED_WriteModel3dsSampleFile) {
    TestFolder folder;
    // The shape records the path it was given. Naming a copy in the test folder rather than the
    // fixture itself lets the reading test expect that path to be missing.
    const std::filesystem::path copy = folder / kSample3dsFixture;
    std::filesystem::copy_file(sharedFixtureFolder("3ds") / kSample3dsFixture, copy);
    auto* shape = new HvSp3ds();
    shape->SetModelInfo(copy.wstring().c_str());
    addEntity(shape);
    mSession->handOver();
    // Ends the test before the save if the shape has taken in no bytes, so the sample file isn't
    // overwritten with an empty model.
    ASSERT_GT(shape->ModelByteCount(), 0);
    EXPECT_EQ(db()->saveAs(model3dsSampleModelPath().wstring().c_str()), Vand::eOk);
}

TEST_F(SampleModelTest, DISABLED_WriteTexturedSampleFile) {
    // Lives until the end of the test, so the picture's folder outlasts the save.
    TestFolder folder;
    addTexturedSampleModel(db(), folder.path());
    EXPECT_EQ(db()->saveAs(texturedSampleModelPath().wstring().c_str()), Vand::eOk);
}

}  // namespace
