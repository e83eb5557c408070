// Shapes as the off-screen view draws them, checked by the colours at the
// pixels where known parts of them stand. Needs an X server.
#include "GraphicsTestSupport.h"
#include "TextureTestSupport.h"

#include "database/HvApInterface.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "graphics/handlers/PickSelection.h"
#include "graphics/handlers/ScenePicks.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "platform/os/tests/TestFolder.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpDxf.h"
#include "shapes/HvSpRoad.h"
#include "shapes/HvSpTriMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

class ScenePicturesTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_TRUE(mSession->openOffscreenView()) << mSession->error();
    }

    TestFolder mFolder;
    ViewPicture mPicture;
};

// ---- A multi-mesh brought in from another model file ----

// A flat square part of the side with its lower-left corner at (x, y, 0).
HvSpTriMesh* squarePart(double x, double y, double side, const DbObjectId& material) {
    auto* part = new HvSpTriMesh();
    KtArray<RkGePoint> points;
    for (const RkGePoint& p : {RkGePoint(x, y, 0), RkGePoint(x + side, y, 0), RkGePoint(x + side, y + side, 0),
                               RkGePoint(x, y + side, 0)})
        points.append(p);
    part->PointArray(points);
    KtArray<int> faces;
    for (int index : {0, 1, 2, 0, 2, 3}) faces.append(index);
    part->FaceIndexArray(faces);
    part->MaterialTextureTableRecordId(material);
    part->setColor(HvDbCmColor(255, 255, 255));
    return part;
}

// A material of one picture, spread over the part it dresses.
DbObjectId plainMaterial(HvDbDatabase* db, const wchar_t* name, const DbObjectId& texture) {
    DbObjectId id;
    HvDbMaterialTextureTableRecord* record =
        addMaterialRecord(db, name, HvDbMaterialTextureTableRecord::kFacePerTriangle,
                          HvDbMaterialTextureTableRecord::kTriMeshExtents, id);
    addTextureUnit(record, texture, 0);
    return id;
}

// What importing a model file does: the file read into a database of its
// own, each entity appended to the working database as a clone, and the
// read database gone again.
void importModelFile(const std::filesystem::path& file, HvDbDatabase* working) {
    HvDbDatabase read(true, false);
    ASSERT_EQ(read.readFile(file.wstring().c_str(), false, 32, false, nullptr), Vand::eOk);
    HvDbBlockTableRecordIterator* iterator = nullptr;
    ASSERT_EQ(read.newEntityIterator(iterator), Vand::eOk);
    std::unique_ptr<HvDbBlockTableRecordIterator> owned(iterator);
    HvDbEntityPtrArray entities;
    for (iterator->start(); !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        if (iterator->getEntity(entity, KtDb::kForRead) != Vand::eOk || !entity) continue;
        entities.append(entity);
        entity->close();
    }
    ASSERT_EQ(entities.length(), 1);
    ASSERT_TRUE(AppendEntPtrArrToDb(entities, working, true));
}

TEST_F(ScenePicturesTest, AnImportedMultiMeshShowsEachPartInItsOwnMaterial) {
    const std::filesystem::path red = mFolder / "red.png";
    const std::filesystem::path blue = mFolder / "blue.png";
    const std::filesystem::path green = mFolder / "green.png";
    ASSERT_TRUE(writePlainPicture(red, 8, 230, 20, 20));
    ASSERT_TRUE(writePlainPicture(blue, 8, 20, 20, 230));
    ASSERT_TRUE(writePlainPicture(green, 8, 20, 230, 20));

    // The model file: a multi-mesh of two parts, red and blue.
    const std::filesystem::path file = mFolder / "parts.hvb";
    {
        HvDbDatabase source;
        auto* multi = new HvMulSpTriMesh();
        multi->AddTriMesh(squarePart(0, 0, 10, plainMaterial(&source, L"Red part", addTextureRecord(&source, red))));
        multi->AddTriMesh(squarePart(20, 0, 10, plainMaterial(&source, L"Blue part", addTextureRecord(&source, blue))));
        multi->setColor(HvDbCmColor(255, 255, 255));
        ASSERT_EQ(source.addKtDbEntity(multi), Vand::eOk);
        multi->close();
        ASSERT_EQ(source.saveAs(file.wstring().c_str()), Vand::eOk);
    }

    // The working model already holds materials of its own, so the ids the
    // file's records had name other records here.
    const DbObjectId greenTexture = addTextureRecord(db(), green);
    for (const wchar_t* name : {L"Own 1", L"Own 2", L"Own 3", L"Own 4"}) plainMaterial(db(), name, greenTexture);
    importModelFile(file, db());
    mSession->handOver();

    HvDbEntityPtrArray entities;
    HvDbBlockTableRecordIterator* iterator = nullptr;
    ASSERT_EQ(db()->newEntityIterator(iterator), Vand::eOk);
    std::unique_ptr<HvDbBlockTableRecordIterator> owned(iterator);
    HvMulSpTriMesh* imported = nullptr;
    for (iterator->start(); !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        if (iterator->getEntity(entity, KtDb::kForRead) != Vand::eOk || !entity) continue;
        if (!imported) imported = HvMulSpTriMesh::cast(entity);
        entity->close();
    }
    ASSERT_NE(imported, nullptr);
    ASSERT_EQ(imported->GetSubNum(), 2);
    for (int i = 0; i < 2; ++i) {
        const RkDbObject* material = imported->GetSubMesh(i)->MaterialTextureTableRecordId().object();
        ASSERT_NE(material, nullptr) << i;
        EXPECT_EQ(material->database(), db()) << i;
    }

    ASSERT_TRUE(mPicture.take(*mSession, osg::Vec3d(15, 5, 100), osg::Vec3d(15, 5, 0), osg::Vec3d(0, 1, 0)));
    for (double x : {2.0, 5.0, 8.0}) {
        EXPECT_TRUE(dominantChannel(mPicture.colourAt(osg::Vec3d(x, 5, 0)), 0)) << x;
        EXPECT_TRUE(dominantChannel(mPicture.colourAt(osg::Vec3d(x + 20, 5, 0)), 2)) << x;
    }
}

}  // namespace

// ---- A road with its railings ----

TEST_F(ScenePicturesTest, ARoadShowsItsRailingsWithTheirPictures) {
    const std::filesystem::path side = mFolder / "side.png";
    const std::filesystem::path main = mFolder / "main.png";
    ASSERT_TRUE(writePlainPicture(side, 8, 230, 20, 20));
    ASSERT_TRUE(writePlainPicture(main, 8, 20, 20, 230));
    auto* road = new HvSpRoad();
    MeshLists lists;
    road->PointArray(lists.points({RkGePoint(0, 0, 0), RkGePoint(20, 0, 0)}));
    road->Wide(4);
    road->ImagePath_railingSide(side.string().c_str());
    road->ImagePath_railingMain(main.string().c_str());
    addEntity(road);
    mSession->handOver();

    // Seen from beside the road, level with the railing along its right
    // edge (y = -2): posts every unit along it, 0.6 high above the tiles
    // (0.04), the panel between them from 0.13 to 0.55.
    ASSERT_TRUE(mPicture.take(*mSession, osg::Vec3d(5.5, -8, 0.4), osg::Vec3d(5.5, -2, 0.4), osg::Vec3d(0, 0, 1)));
    for (double x : {4.5, 5.5, 6.5}) {
        EXPECT_TRUE(dominantChannel(mPicture.colourAt(osg::Vec3d(x, -1.97, 0.34)), 0)) << "panel at " << x;
        EXPECT_TRUE(dominantChannel(mPicture.colourAt(osg::Vec3d(x + 0.5, -2.0, 0.6)), 2)) << "post at " << x + 0.5;
    }
    // Above the railing the view passes over the road.
    EXPECT_FALSE(dominantChannel(mPicture.colourAt(osg::Vec3d(5.5, -2.0, 0.75)), 0));
}

// ---- A DXF drawing in its colours ----

// A DXF drawing (R12) of three layers coloured red (1), green (3) and blue (5),
// each holding a horizontal line at y = 0, 4 and 8 from x = 0 to 10, taking
// its layer's colour; a fourth line at y = 12 on the red layer is given
// colour 5 (blue) of its own.
std::string threeLayerDrawing() {
    std::string text;
    auto pair = [&text](int code, const std::string& value) {
        text += std::to_string(code) + "\n" + value + "\n";
    };
    pair(0, "SECTION");
    pair(2, "TABLES");
    pair(0, "TABLE");
    pair(2, "LAYER");
    pair(70, "3");
    for (const auto& [name, colour] : {std::pair{"RED", "1"}, {"GREEN", "3"}, {"BLUE", "5"}}) {
        pair(0, "LAYER");
        pair(2, name);
        pair(70, "0");
        pair(62, colour);
        pair(6, "CONTINUOUS");
    }
    pair(0, "ENDTAB");
    pair(0, "ENDSEC");
    pair(0, "SECTION");
    pair(2, "ENTITIES");
    const std::tuple<const char*, double, const char*> lines[] = {
        {"RED", 0, nullptr}, {"GREEN", 4, nullptr}, {"BLUE", 8, nullptr}, {"RED", 12, "5"}};
    for (const auto& [layer, y, colour] : lines) {
        pair(0, "LINE");
        pair(8, layer);
        if (colour) pair(62, colour);
        pair(10, "0.0");
        pair(20, std::to_string(y));
        pair(30, "0.0");
        pair(11, "10.0");
        pair(21, std::to_string(y));
        pair(31, "0.0");
    }
    pair(0, "ENDSEC");
    pair(0, "EOF");
    return text;
}

TEST_F(ScenePicturesTest, ADxfDrawingShowsEachLineInItsLayersOrItsOwnColour) {
    const std::filesystem::path file = mFolder / "layers.dxf";
    writeTestFile(file, threeLayerDrawing());
    auto* drawing = new HvSpDxf();
    drawing->SetModelInfo(file.wstring().c_str());
    addEntity(drawing);
    mSession->handOver();

    ASSERT_TRUE(mPicture.take(*mSession, osg::Vec3d(5, 6, 30), osg::Vec3d(5, 6, 0), osg::Vec3d(0, 1, 0)));
    // A line is a pixel wide: of the pixels across it near each point, the
    // one that differs most from the background.
    const osg::Vec4 background = mPicture.colourAtPixel(0, 0);
    auto lineColourAt = [&](double x, double y) {
        const osg::Vec3d window = mPicture.windowOf(osg::Vec3d(x, y, 0));
        osg::Vec4 line = background;
        for (int dy = -3; dy <= 3; ++dy) {
            const osg::Vec4 c = mPicture.colourAtPixel(static_cast<int>(window.x()), static_cast<int>(window.y()) + dy);
            if ((c - background).length2() > (line - background).length2()) line = c;
        }
        return line;
    };
    const std::pair<double, int> expected[] = {{0, 0}, {4, 1}, {8, 2}, {12, 2}};
    for (const auto& [y, channel] : expected) {
        for (double x : {2.0, 5.0, 8.0}) {
            const osg::Vec4 shown = lineColourAt(x, y);
            EXPECT_TRUE(dominantChannel(shown, channel, 0.3f))
                << "line at y = " << y << ", x = " << x << " shows " << shown.r() << "," << shown.g() << "," << shown.b();
        }
    }
    // Selected, the drawing shows the highlight instead.
    ASSERT_TRUE(highlightNode(groupOf(drawing), kPickRed, kPickGreen, kPickBlue, false));
    ASSERT_TRUE(mPicture.take(*mSession, osg::Vec3d(5, 6, 30), osg::Vec3d(5, 6, 0), osg::Vec3d(0, 1, 0)));
    EXPECT_FALSE(dominantChannel(lineColourAt(5, 0), 0, 0.3f));
    EXPECT_FALSE(dominantChannel(lineColourAt(5, 4), 1, 0.3f));
}

// ---- The highlight of a box selection ----

// A cube of six separate faces (one part each), edge 2, its base centred at
// (x, 0, 0).
HvMulSpTriMesh* sixFaceCube(double x) {
    auto* cube = new HvMulSpTriMesh();
    const double corner[8][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                                 {-1, -1, 2}, {1, -1, 2}, {-1, 1, 2}, {1, 1, 2}};
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces) {
        auto* part = new HvSpTriMesh();
        KtArray<RkGePoint> points;
        for (int k : face) points.append(RkGePoint(x + corner[k][0], corner[k][1], corner[k][2]));
        part->PointArray(points);
        KtArray<int> triangles;
        for (int index : {0, 1, 2, 0, 2, 3}) triangles.append(index);
        part->FaceIndexArray(triangles);
        cube->AddTriMesh(part);
    }
    cube->setColor(HvDbCmColor(200, 200, 200));
    return cube;
}

TEST_F(ScenePicturesTest, ABoxSelectionHighlightsASixFaceMeshAsAClickDoes) {
    HvMulSpTriMesh* clicked = sixFaceCube(-3);
    HvMulSpTriMesh* boxed = sixFaceCube(3);
    addEntity(clicked);
    addEntity(boxed);
    mSession->handOver();
    const osg::Vec3d eye(0, -14, 6), target(0, 0, 1), up(0, 0, 1);
    ASSERT_TRUE(mPicture.take(*mSession, eye, target, up));
    const osg::Vec4 unselected = mPicture.colourAt(osg::Vec3d(3, -1, 1));

    // Events at window positions of the picture's view (y up).
    osgViewer::Viewer* kernel = mSession->view()->kernel();
    auto eventAt = [&](const osg::Vec3d& world) {
        const osg::Vec3d window = mPicture.windowOf(world);
        osg::ref_ptr<osgGA::GUIEventAdapter> event = new osgGA::GUIEventAdapter();
        event->setInputRange(0, 0, 400, 300);
        event->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_UPWARDS);
        event->setX(window.x());
        event->setY(window.y());
        return event;
    };
    ASSERT_TRUE(pickSelectAtPointer(kernel, *eventAt(osg::Vec3d(-3, -1, 1)), false));
    // A box round the whole right cube: it holds all six faces.
    osg::ref_ptr<osgGA::GUIEventAdapter> start = eventAt(osg::Vec3d(0.5, -1, 3.5));
    osg::ref_ptr<osgGA::GUIEventAdapter> end = eventAt(osg::Vec3d(5.5, -1, -1.5));
    boxSelect(start->getXnormalized(), start->getYnormalized(), kernel, *end);
    ASSERT_TRUE(boxed->isHighlight());
    ASSERT_TRUE(clicked->isHighlight());

    ASSERT_TRUE(mPicture.take(*mSession, eye, target, up));
    const osg::Vec4 byClick = mPicture.colourAt(osg::Vec3d(-3, -1, 1));
    const osg::Vec4 byBox = mPicture.colourAt(osg::Vec3d(3, -1, 1));
    EXPECT_GT((byBox - unselected).length(), 0.1f) << "the boxed cube looks selected";
    EXPECT_NEAR(byBox.r(), byClick.r(), 2.0 / 255);
    EXPECT_NEAR(byBox.g(), byClick.g(), 2.0 / 255);
    EXPECT_NEAR(byBox.b(), byClick.b(), 2.0 / 255);

    // A second box over both selected cubes leaves their highlight as it is.
    osg::ref_ptr<osgGA::GUIEventAdapter> wideStart = eventAt(osg::Vec3d(-5.5, -1, 3.5));
    boxSelect(wideStart->getXnormalized(), wideStart->getYnormalized(), kernel, *end);
    ASSERT_TRUE(mPicture.take(*mSession, eye, target, up));
    for (double x : {-3.0, 3.0}) {
        const osg::Vec4 shown = mPicture.colourAt(osg::Vec3d(x, -1, 1));
        EXPECT_NEAR((shown - byClick).length(), 0.0, 3.0 / 255) << x;
    }
}
