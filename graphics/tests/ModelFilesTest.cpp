// Model files in the scene: real 3DS models drawn from their files and from
// the bytes a shape keeps, their picture files and texture records, placed
// and plain model files, and the allow-list every file a project names passes.
#include "GraphicsTestSupport.h"
#include "TextureTestSupport.h"

#include "database/HvApInterface.h"
#include "database/RkGsUnreadFiles.h"
#include "geometry/RkGeVector.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/gs_osg/SceneDxfCheck.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "graphics/handlers/GeometryNumsVisitor.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "shapes/HvSp3ds.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Material>
#include <osg/PositionAttitudeTransform>
#include <osg/ShapeDrawable>
#include <osg/Texture2D>
#include <osg/TriangleFunctor>
#include <osgDB/Callbacks>
#include <osgDB/WriteFile>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <optional>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// Counts the materials of the state sets below a node.
class MaterialCounter : public osg::NodeVisitor {
public:
    MaterialCounter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override {
        if (node.getStateSet() && node.getStateSet()->getAttribute(osg::StateAttribute::MATERIAL)) ++count;
        traverse(node);
    }
    int count = 0;
};

class ModelFilesTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        mFrame->setEntityGroup(mGroup);
        mFrame->setCurrentGeode(mGeode);
    }
    // A fresh entity group and current geode, as for the next entity's draw.
    void nextDraw() {
        mGroup = new osg::Group();
        mGeode = new osg::Geode();
        mFrame->setEntityGroup(mGroup);
        mFrame->setCurrentGeode(mGeode);
    }
    static int geometryCount(osg::Node* node) {
        GeometryNumsVisitor counter;
        if (node) node->accept(counter);
        return counter.count();
    }
    static int materialCount(osg::Node* node) {
        MaterialCounter counter;
        if (node) node->accept(counter);
        return counter.count;
    }
    // A copy of a shared 3DS fixture in the test folder.
    fs::path copyFixture(const char* name) {
        const fs::path fixtures = sharedFixtureFolder("3ds");
        if (fixtures.empty()) return {};
        const fs::path copy = mFolder / name;
        fs::copy_file(fixtures / name, copy, fs::copy_options::overwrite_existing);
        return copy;
    }
    // `bytes` written as a model file `name` of the test folder and read as
    // an import reads it: a model read leaves no note of an unread file, a
    // refused one a single note naming the file. The model, or null.
    osg::ref_ptr<osg::Node> readExpecting(const char* name, const std::string& bytes, bool read) {
        const fs::path file = mFolder / name;
        writeTestFile(file, bytes);
        RkGsUnreadFiles::take();
        osg::ref_ptr<osg::Node> model = scenefiles::readModelFile(file);
        const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
        EXPECT_EQ(model.valid(), read);
        if (read) {
            EXPECT_TRUE(notes.empty());
        } else {
            EXPECT_EQ(notes.size(), 1u);
            if (!notes.empty()) EXPECT_EQ(notes[0].path, file.wstring());
        }
        return read ? model : nullptr;
    }
    // The models the entity group holds beside the geode and outline group.
    std::string modelChildren() const {
        std::string names;
        for (unsigned int i = 0; i < mGroup->getNumChildren(); ++i) {
            const osg::Node* child = mGroup->getChild(i);
            if (child == mGeode.get() || child->getName() == "OutLineGp") continue;
            names += (names.empty() ? "" : "|") + child->getName();
        }
        return names;
    }

    RkVistacoreDraw mDraw;
    RkVistacoreGeometry* mFrame = mDraw.geometryFrame();
    osg::ref_ptr<osg::Group> mGroup = new osg::Group();
    osg::ref_ptr<osg::Geode> mGeode = new osg::Geode();
    TestFolder mFolder;
};

TEST_F(ModelFilesTest, RealModelsAreReadFromTheFileOnceAndThenFromTheKeptBytes) {
    if (sharedFixtureFolder("3ds").empty()) GTEST_SKIP() << "no fixtures";
    struct Case {
        const char* file;
        int geometries;
    };
    const Case cases[] = {
        {"RotatingCube.3DS", 6},          {"cubes_with_alpha.3DS", 30}, {"fels.3ds", 1},
        {"UVTransform_OffsetU0.5_ScaleUV2_Rotate45_clampUV.3DS", 1}, {"cube_with_diffuse_texture.3DS", 6},
        {"test1.3ds", 54},                {"CameraRollAnimWithChildObject.3ds", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = copyFixture(c.file);
        HvSp3ds shape;
        shape.SetModelInfo(file.wstring().c_str());
        nextDraw();
        ASSERT_EQ(shape.subWorldDraw(&mDraw), 1);
        EXPECT_EQ(shape.ModelByteCount(), static_cast<int32_t>(fs::file_size(file)));
        EXPECT_EQ(modelChildren(), file.string()) << "the model is named with its path";
        EXPECT_EQ(geometryCount(mFrame->modelNode()), c.geometries);

        fs::remove(file);
        nextDraw();
        ASSERT_EQ(shape.subWorldDraw(&mDraw), 1) << "drawn from the kept bytes";
        EXPECT_EQ(modelChildren(), file.string());
        EXPECT_EQ(geometryCount(mFrame->modelNode()), c.geometries);
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(ModelFilesTest, PictureFilesAreKeptOncePerFileUnderTheirBaseNames) {
    const fs::path model = copyFixture("test1.3ds");
    if (model.empty()) GTEST_SKIP() << "no fixtures";
    // The model names three pictures; the reader finds them in its folder
    // whatever their case.
    const std::map<std::string, int> sides = {{"IMAGE1.JPG", 8}, {"CWALL02.JPG", 16}, {"IMAGE2.JPG", 32}};
    for (const auto& [name, side] : sides) ASSERT_TRUE(osgDB::writeImageFile(*makeQuadrantPicture(side, side), (mFolder / name).string()));

    std::string bytes = readTestFile(model);
    std::vector<unsigned char> buffer(bytes.size());
    ASSERT_EQ(mFrame->model3dsFromFile(model.wstring().c_str(), static_cast<int32_t>(buffer.size()), buffer.data()), 1);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bytes) << "the buffer holds the file";
    const int materials = materialCount(mFrame->modelNode());
    ASSERT_GT(materials, 0);

    int32_t count = 0;
    KtArray<unsigned char*> data;
    KtArray<int32_t> lengths, nameLengths;
    KtArray<wchar_t*> names;
    ASSERT_EQ(mFrame->modelTextures(count, data, lengths, names, nameLengths), 1);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(names.length(), 3);
    std::map<std::string, std::string> kept;
    for (int32_t i = 0; i < count; ++i) {
        const std::string name(names[i], names[i] + std::wcslen(names[i]));
        EXPECT_EQ(nameLengths[i], static_cast<int32_t>(name.size() + 1));
        ASSERT_NE(data[i], nullptr) << name;
        kept[name] = std::string(reinterpret_cast<const char*>(data[i]), static_cast<size_t>(lengths[i]));
        acdbFree(names[i]);
    }
    for (const auto& [name, side] : sides) EXPECT_EQ(kept[name], readTestFile(mFolder / name)) << name;
    EXPECT_EQ(materialCount(mFrame->modelNode()), materials) << "the model keeps its own materials";

    EXPECT_EQ(mFrame->clearModelTextures(data), 1);
    EXPECT_EQ(data.length(), 0);

    // A model whose materials name one file twice keeps it once.
    std::string twice = bytes;
    const size_t second = twice.find("IMAGE2.JPG");
    ASSERT_NE(second, std::string::npos);
    twice.replace(second, 10, "IMAGE1.JPG");
    const fs::path twiceModel = mFolder / "twice.3ds";
    writeTestFile(twiceModel, twice);
    nextDraw();
    ASSERT_EQ(mFrame->model3dsFromFile(twiceModel.wstring().c_str(), static_cast<int32_t>(buffer.size()), buffer.data()), 1);
    ASSERT_EQ(mFrame->modelTextures(count, data, lengths, names, nameLengths), 1);
    EXPECT_EQ(count, 2);
    for (int32_t i = 0; i < count; ++i) acdbFree(names[i]);
    mFrame->clearModelTextures(data);

    // A picture that cannot be read gives an entry without bytes.
    nextDraw();
    ASSERT_EQ(mFrame->model3dsFromFile(model.wstring().c_str(), static_cast<int32_t>(buffer.size()), buffer.data()), 1);
    fs::remove(mFolder / "IMAGE2.JPG");
    ASSERT_EQ(mFrame->modelTextures(count, data, lengths, names, nameLengths), 1);
    for (int32_t i = 0; i < count; ++i) {
        if (std::wstring(names[i]) == L"IMAGE2.JPG") {
            EXPECT_EQ(data[i], nullptr);
            EXPECT_EQ(lengths[i], 0);
        }
        acdbFree(names[i]);
    }
    mFrame->clearModelTextures(data);
}

// The widths of the pictures the textures of a model show.
std::set<int> textureWidths(osg::Node* node) {
    struct Collector : osg::NodeVisitor {
        Collector() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void take(const osg::StateSet* state) {
            if (!state) return;
            for (unsigned int unit = 0; unit < state->getTextureAttributeList().size(); ++unit) {
                auto* texture = dynamic_cast<const osg::Texture*>(
                    state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
                if (texture && texture->getImage(0)) widths.insert(texture->getImage(0)->s());
            }
        }
        void apply(osg::Node& n) override {
            take(n.getStateSet());
            traverse(n);
        }
        void apply(osg::Drawable& d) override { take(d.getStateSet()); }
        std::set<int> widths;
    } collector;
    if (node) node->accept(collector);
    return collector.widths;
}

// A model drawn from the bytes a model file keeps shows the pictures kept
// with it, not what lies beside its file (which may be gone or newer); names
// that are no plain file names are passed over.
TEST_F(ModelFilesTest, AModelDrawnFromKeptBytesShowsTheKeptPictures) {
    const fs::path model = copyFixture("test1.3ds");
    if (model.empty()) GTEST_SKIP() << "no fixtures";
    const std::string bytes = readTestFile(model);
    const std::map<std::string, int> sides = {{"IMAGE1.JPG", 8}, {"cwall02.jpg", 16}, {"IMAGE2.JPG", 32}};
    std::vector<std::string> pictures;
    std::vector<std::wstring> names;
    for (const auto& [name, side] : sides) {
        const fs::path made = mFolder / ("made-" + name);
        ASSERT_TRUE(osgDB::writeImageFile(*makeQuadrantPicture(side, side), made.string()));
        pictures.push_back(readTestFile(made));
        names.push_back(std::wstring(name.begin(), name.end()));
    }
    pictures.push_back(pictures.front());
    names.push_back(L"../IMAGE1.JPG");
    // Beside the model lies another IMAGE1.JPG.
    ASSERT_TRUE(osgDB::writeImageFile(*makeQuadrantPicture(4, 4), (mFolder / "IMAGE1.JPG").string()));

    KtArray<unsigned char*> data;
    KtArray<int32_t> lengths;
    KtArray<wchar_t*> wideNames;
    for (size_t i = 0; i < pictures.size(); ++i) {
        data.append(reinterpret_cast<unsigned char*>(pictures[i].data()));
        lengths.append(static_cast<int32_t>(pictures[i].size()));
        wideNames.append(names[i].data());
    }
    RkGsUnreadFiles::take();
    ASSERT_EQ(mFrame->model3dsFromMemory(model.wstring().c_str(), static_cast<int32_t>(bytes.size()),
                                         reinterpret_cast<const unsigned char*>(bytes.data()), data, lengths, wideNames),
              1);
    EXPECT_EQ(textureWidths(mFrame->modelNode()), (std::set<int>{8, 16, 32}));
    EXPECT_TRUE(RkGsUnreadFiles::take().empty());
    EXPECT_FALSE(fs::exists(mFolder.path().parent_path() / "IMAGE1.JPG"));

    // Without kept pictures they are read from beside the model's file.
    nextDraw();
    KtArray<unsigned char*> noData;
    KtArray<int32_t> noLengths;
    KtArray<wchar_t*> noNames;
    ASSERT_EQ(mFrame->model3dsFromMemory(model.wstring().c_str(), static_cast<int32_t>(bytes.size()),
                                         reinterpret_cast<const unsigned char*>(bytes.data()), noData, noLengths, noNames),
              1);
    EXPECT_EQ(textureWidths(mFrame->modelNode()).count(4), 1u) << "the picture beside the model";
}

// Paths of files to read are found whatever the ASCII case of their parts,
// as a project made on Windows names them; a scene written is named as
// given, so that it never replaces a file whose name differs only in case.
TEST_F(ModelFilesTest, ReadPathsIgnoreLetterCaseAndWrittenScenesKeepTheirName) {
    fs::create_directories(mFolder / "Scenes");
    osg::ref_ptr<osg::Geode> scene = new osg::Geode();
    scene->setName("first");
    ASSERT_TRUE(writeSceneFile(*scene, (mFolder.path() / "Scenes" / "site.osgt").wstring().c_str()));
    const std::wstring named = mFolder.path().wstring() + L"\\SCENES\\Site.OSGT";
    EXPECT_EQ(sceneFilePath(named.c_str()), mFolder / "Scenes" / "site.osgt");
    osg::ref_ptr<osg::Node> read = readSceneFile(sceneFilePath(named.c_str()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getName(), "first");

    scene->setName("second");
    ASSERT_TRUE(writeSceneFile(*scene, (mFolder.path() / "Scenes" / "Site.osgt").wstring().c_str()));
    EXPECT_TRUE(fs::exists(mFolder / "Scenes" / "Site.osgt"));
    osg::ref_ptr<osg::Node> first = readSceneFile(mFolder / "Scenes" / "site.osgt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "first") << "the other file stays";
}

TEST_F(ModelFilesTest, TheNodeOfADrawn3dsShapeNamesItsModelFile) {
    const fs::path model = copyFixture("RotatingCube.3DS");
    if (model.empty()) GTEST_SKIP() << "no fixtures";
    auto* shape = new HvSp3ds();
    shape->SetModelInfo(model.wstring().c_str());
    addEntity(shape);
    mSession->handOver();
    RkGsOsgNode* node = nodeOf(shape);
    ASSERT_NE(node, nullptr);
    std::wstring name;
    EXPECT_TRUE(node->getModelFileName(name));
    EXPECT_EQ(name, model.wstring());
    KtArray<RkGePoint> corners;
    ASSERT_TRUE(node->getTriangleCorners(corners));
    EXPECT_EQ(corners.length(), 36) << "the cube's six faces";
}

// The materials a drawn model brings of its own are taken off when its
// entity's look is brought to its group, also when the entity is drawn anew
// while nothing but its selection changes, and when it was drawn anew while
// hidden, as soon as it is shown: it looks as one never hidden.
TEST_F(ModelFilesTest, TheMaterialsOfAModelDrawnAnewGoWhateverElseChanged) {
    const fs::path model = copyFixture("test1.3ds");
    if (model.empty()) GTEST_SKIP() << "no fixtures";
    // Materials other than the graphics system's own, at and below the node.
    struct ForeignMaterials : osg::NodeVisitor {
        ForeignMaterials() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Node& node) override {
            count += foreignIn(node.getStateSet());
            if (osg::Geode* geode = node.asGeode())
                for (unsigned int i = 0; i < geode->getNumDrawables(); ++i)
                    count += foreignIn(geode->getDrawable(i)->getStateSet());
            traverse(node);
        }
        static int foreignIn(const osg::StateSet* state) {
            const osg::StateAttribute* material = state ? state->getAttribute(osg::StateAttribute::MATERIAL) : nullptr;
            return material && material->getName() != kDefaultMaterialName &&
                   material->getName() != kDrawingColoursMaterialName;
        }
        int count = 0;
    };
    auto foreignCount = [](osg::Node* node) {
        ForeignMaterials counter;
        if (node) node->accept(counter);
        return counter.count;
    };
    ASSERT_GT(foreignCount(scenefiles::readModelFile(model).get()), 0) << "the model brings materials of its own";

    // Closed after a change, as a command closes what it changed.
    auto closeChanged = [this](RkDbEntity* entity, bool drawAnew) {
        if (drawAnew) entity->ChangeAttribute(1);
        entity->setOpenMode(KtDb::kForWrite);
        entity->close();
        mSession->handOver();
    };
    struct Case {
        const char* what;
        void (*before)(RkDbEntity* entity);  // before the entity is drawn anew
        void (*after)(RkDbEntity* entity);   // after it was
    };
    const Case cases[] = {
        {"selected", [](RkDbEntity* entity) { entity->highlight(); }, [](RkDbEntity*) {}},
        {"hidden, then shown", [](RkDbEntity* entity) { entity->setVisibility(KtDb::kInvisible); },
         [](RkDbEntity* entity) { entity->setVisibility(KtDb::kVisible); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* shape = new HvSp3ds();
        shape->SetModelInfo(model.wstring().c_str());
        addEntity(shape);
        mSession->handOver();
        ASSERT_NE(groupOf(shape), nullptr);
        EXPECT_EQ(foreignCount(groupOf(shape)), 0);
        // Selected and deselected: the highlight alone changes.
        for (bool selected : {true, false}) {
            if (selected) shape->highlight();
            else shape->unhighlight();
            closeChanged(shape, false);
        }
        c.before(shape);
        closeChanged(shape, false);
        closeChanged(shape, true);
        c.after(shape);
        closeChanged(shape, false);
        EXPECT_EQ(foreignCount(groupOf(shape)), 0) << "before any further change";
        shape->highlight();
        closeChanged(shape, false);
        EXPECT_EQ(foreignCount(groupOf(shape)), 0);
        EXPECT_GT(geometryCount(groupOf(shape)), 0);
    }
}

TEST_F(ModelFilesTest, WithoutAModelThereAreNoPictureFiles) {
    int32_t count = 7;
    KtArray<unsigned char*> data;
    KtArray<int32_t> lengths, nameLengths;
    KtArray<wchar_t*> names;
    EXPECT_EQ(mFrame->modelTextures(count, data, lengths, names, nameLengths), 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(data.length(), 0);
}

TEST_F(ModelFilesTest, FilesThatAreNo3dsModelAreNeitherDrawnNorKept) {
    const fs::path real = copyFixture("test1.3ds");
    if (real.empty()) GTEST_SKIP() << "no fixtures";
    const std::string model = readTestFile(real);
    std::string badLength = model;
    badLength[2] = '\xff';
    badLength[3] = '\xff';
    badLength[4] = '\xff';
    badLength[5] = '\x7f';
    std::string innerLength = model;  // the first inner chunk claims more than the file
    for (size_t i = 8; i < 12; ++i) innerLength[i] = '\x7f';
    std::string garbledChunks = model;
    for (size_t i = 16; i < garbledChunks.size(); i += 7) garbledChunks[i] = static_cast<char>(garbledChunks[i] ^ 0x5a);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"notes.3ds", "These are no 3DS bytes at all.\n"},
        {"header.3ds", model.substr(0, 6)},
        {"cut.3ds", model.substr(0, model.size() / 3)},
        {"nearly.3ds", model.substr(0, model.size() - 1)},
        {"length.3ds", badLength},
        {"inner.3ds", innerLength},
        {"garbled.3ds", garbledChunks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTestFile(mFolder / c.name, c.bytes);
        HvSp3ds shape;
        shape.SetModelInfo((mFolder / c.name).wstring().c_str());
        nextDraw();
        const int drawn = shape.subWorldDraw(&mDraw);
        // Whatever the reader makes of damaged bytes, a model is kept only
        // when it was drawn from them, and shown only when it is kept.
        EXPECT_EQ(shape.ModelByteCount() != 0, drawn == 1);
        EXPECT_EQ(modelChildren() != "", drawn == 1);
    }
    // Bytes that are plainly no model are never kept.
    HvSp3ds notes;
    notes.SetModelInfo((mFolder / "notes.3ds").wstring().c_str());
    EXPECT_EQ(notes.subWorldDraw(&mDraw), 0);
    EXPECT_EQ(notes.ModelByteCount(), 0);
}

TEST_F(ModelFilesTest, LoadingOutsideADrawLeavesEveryScenePartAsItWas) {
    const fs::path model = copyFixture("fels.3ds");
    if (model.empty()) GTEST_SKIP() << "no fixtures";
    // During an entity's draw: what the load hung in is taken out again.
    HvSp3ds during;
    during.SetModelInfo(model.wstring().c_str());
    ASSERT_EQ(during.setAttributes(&mDraw), 1);
    EXPECT_GT(during.ModelByteCount(), 0);
    EXPECT_EQ(childNames(mGroup), "OutLineGp");
    EXPECT_EQ(mFrame->modelNode(), nullptr);

    // Between two entities' draws the frame holds no entity group: the
    // group the last entity drew stays as it is.
    osg::ref_ptr<osg::Group> drawn = mGroup;
    const std::string before = childNames(drawn);
    mFrame->clearEntityState();
    HvSp3ds between;
    between.SetModelInfo(model.wstring().c_str());
    ASSERT_EQ(between.setAttributes(&mDraw), 1);
    EXPECT_EQ(between.ModelByteCount(), static_cast<int32_t>(fs::file_size(model)));
    EXPECT_EQ(childNames(drawn), before);
    EXPECT_EQ(mFrame->modelNode(), nullptr);
}

TEST_F(ModelFilesTest, PlacedAndPlainModelFiles) {
    // A DXF drawing with one face, and a scene file written here.
    const fs::path dxf = mFolder / "face.dxf";
    writeTestFile(dxf, "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
                       "12\n1\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n0\nENDSEC\n0\nEOF\n");
    const fs::path ive = mFolder / "box.ive";
    osg::ref_ptr<osg::Geode> box = new osg::Geode();
    box->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 1.0f)));
    ASSERT_TRUE(osgDB::writeNodeFile(*box, ive.string()));

    using Plain = int (RkVistacoreGeometry::*)(const wchar_t*);
    using Placed = int (RkVistacoreGeometry::*)(const wchar_t*, const RkGePoint&, const RkGeVector&, double, double);
    struct Case {
        const char* what;
        fs::path file;
        Plain plain;
        Placed placed;
    };
    const Case cases[] = {
        {"dxf", dxf, &RkVistacoreGeometry::dxfModel, &RkVistacoreGeometry::dxfModelPlaced},
        {"ive", ive, &RkVistacoreGeometry::iveModel, &RkVistacoreGeometry::iveModelPlaced},
        {"model", ive, &RkVistacoreGeometry::modelSmoothed, &RkVistacoreGeometry::modelPlaced},
    };
    // Far from the origin: the position keeps single precision.
    const RkGePoint insertion(412345.678, 3456789.123, 12.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nextDraw();
        ASSERT_EQ((mFrame->*c.plain)(c.file.wstring().c_str()), 1);
        ASSERT_EQ(mGroup->getNumChildren(), 3u) << "the model is added as it was read";
        EXPECT_EQ(mGroup->getChild(2), mFrame->modelNode());
        EXPECT_EQ(dynamic_cast<osg::PositionAttitudeTransform*>(mFrame->modelNode()), nullptr);
        EXPECT_GT(geometryCount(mFrame->modelNode()), 0);

        nextDraw();
        ASSERT_EQ((mFrame->*c.placed)(c.file.wstring().c_str(), insertion, RkGeVector(0, 0, 1), M_PI / 2, 2.0), 1);
        auto* placement = dynamic_cast<osg::PositionAttitudeTransform*>(mFrame->modelNode());
        ASSERT_NE(placement, nullptr);
        EXPECT_EQ(mGroup->getChild(2), placement);
        EXPECT_EQ(placement->getPosition(), osg::Vec3d(osg::Vec3f(412345.678f, 3456789.123f, 12.5f)));
        EXPECT_NE(placement->getPosition().x(), insertion.x);
        EXPECT_EQ(placement->getScale(), osg::Vec3d(2, 2, 2));
        const osg::Vec3d turned = placement->getAttitude() * osg::Vec3d(1, 0, 0);
        EXPECT_NEAR(turned.y(), 1.0, 1e-6);
        EXPECT_GT(geometryCount(placement), 0);

        // Unrotated at scale 1 the model stands at the insertion point.
        nextDraw();
        (mFrame->*c.placed)(c.file.wstring().c_str(), RkGePoint(5, 6, 7), RkGeVector(0, 0, 1), 0.0, 1.0);
        placement = dynamic_cast<osg::PositionAttitudeTransform*>(mFrame->modelNode());
        ASSERT_NE(placement, nullptr);
        osg::Matrixd matrix;
        placement->computeLocalToWorldMatrix(matrix, nullptr);
        EXPECT_EQ(matrix, osg::Matrixd::translate(5, 6, 7));
    }
}

TEST_F(ModelFilesTest, RealDrawingsAndSceneFilesLoadAsTheReadersMakeThem) {
    struct Case {
        const char* kind;
        const char* file;
        int geometries;
    };
    // Damaged and odd drawings included: what a reader makes of a file is
    // in the scene, and nothing else is.
    const Case cases[] = {
        {"dxf", "ASCII_R12.dxf", 1},         {"dxf", "POLI-ALL210_12.DXF", 31},
        {"dxf", "cc_dxflib.dxf", 1},         {"dxf", "issue1106.dxf", 6},
        {"dxf", "PinkEggFromLW.dxf", 1},     {"dxf", "dimension_in_block.dxf", 1},
        {"dxf", "dxf_unicode.dxf", 0},       {"dxf", "hatches_1.dxf", 22},
        {"dxf", "t.r2000.dxf", 1},           {"dxf", "sample_AC1009_ascii.dxf", 342},
        {"dxf", "issue100.dxf", 28},         {"dxf", "wuson.dxf", 1},
        {"dxf", "images.dxf", 70},           {"osg", "cow.osg", 1},
        {"osg", "simpleroom.osgt", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path folder = sharedFixtureFolder(c.kind);
        if (folder.empty()) GTEST_SKIP() << "no fixtures";
        nextDraw();
        ASSERT_EQ(mFrame->dxfModel((folder / c.file).wstring().c_str()), 1);
        EXPECT_EQ(mGroup->getNumChildren(), mFrame->modelNode() ? 3u : 2u);
        EXPECT_EQ(geometryCount(mFrame->modelNode()), c.geometries);
    }
}

TEST_F(ModelFilesTest, DrawingsWithAByteOrderMarkAreReadAsWithout) {
    // Some writers put a UTF-8 byte order mark before the first group code.
    const std::string drawing =
        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n1\n 20\n2\n 30\n0\n 11\n5\n 21\n6\n 31\n0\n"
        "  0\nENDSEC\n  0\nEOF\n";
    std::string crlf;
    for (char c : drawing) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string forms[] = {drawing, "\xEF\xBB\xBF" + drawing, "\xEF\xBB\xBF" + crlf};
    std::optional<osg::BoundingSphere> plain;
    for (const std::string& bytes : forms) {
        SCOPED_TRACE(bytes.substr(0, 8));
        const fs::path file = mFolder / "line.dxf";
        writeTestFile(file, bytes);
        const osg::ref_ptr<osg::Node> model = scenefiles::readModelFile(file);
        ASSERT_TRUE(model.valid());
        EXPECT_EQ(geometryCount(model.get()), 1);
        const osg::BoundingSphere bound = model->getBound();
        if (!plain) plain = bound;
        EXPECT_EQ(bound.center(), plain->center());
        EXPECT_FLOAT_EQ(bound.radius(), plain->radius());
    }
    EXPECT_EQ(plain->center(), osg::Vec3(3, 4, 0));
}

// Counts the textures with a picture in the state sets below a node.
class TextureCounter : public osg::NodeVisitor {
public:
    TextureCounter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override {
        countIn(node.getStateSet());
        traverse(node);
    }
    void apply(osg::Drawable& drawable) override { countIn(drawable.getStateSet()); }
    int count = 0;

private:
    void countIn(const osg::StateSet* state) {
        const auto* texture =
            state ? dynamic_cast<const osg::Texture2D*>(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE))
                  : nullptr;
        if (texture && texture->getImage()) ++count;
    }
};

TEST_F(ModelFilesTest, ObjFilesWithAByteOrderMarkAreReadAsWithout) {
    // Some writers put a UTF-8 byte order mark at the start of the file:
    // before its material library, which names the texture, or before its
    // first vertex, which the faces count from.
    ASSERT_TRUE(writeQuadrantPicture(mFolder / "skin.png", 4, 4));
    writeTestFile(mFolder / "skin.mtl", "newmtl skin\nKd 1 1 1\nmap_Kd skin.png\n");
    const std::string body = "v 0 0 5\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                             "usemtl skin\nf 1/1 2/2 3/3\nf 2/2 3/3 4/4\n";
    const struct {
        const char* form;
        std::string bytes;
        int textures;
    } cases[] = {
        {"library first", "mtllib skin.mtl\n" + body, 1},
        {"library first, mark", "\xEF\xBB\xBFmtllib skin.mtl\n" + body, 1},
        {"vertex first", body, 0},
        {"vertex first, mark", "\xEF\xBB\xBF" + body, 0},
        {"vertex first, mark, CR LF",
         "\xEF\xBB\xBFv 0 0 5\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nf 1 2 3\r\nf 2 3 4\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const bool marked = std::string(c.form).find("mark") != std::string::npos;
        const fs::path file = mFolder / (marked ? "marked.obj" : "plain.obj");
        writeTestFile(file, c.bytes);
        const osg::ref_ptr<osg::Node> model = scenefiles::readModelFile(file);
        ASSERT_TRUE(model.valid());
        TextureCounter textures;
        model->accept(textures);
        EXPECT_EQ(textures.count, c.textures);
        // The reader turns the file's y-up corners to z-up: (x, y, z) to (x, -z, y).
        osg::ComputeBoundsVisitor bounds;
        model->accept(bounds);
        EXPECT_EQ(bounds.getBoundingBox()._min, osg::Vec3(0, -5, 0));
        EXPECT_EQ(bounds.getBoundingBox()._max, osg::Vec3(1, 0, 1));
    }
}

// Counts the triangles the geometries below a node draw.
class TriangleCounter : public osg::NodeVisitor {
public:
    TriangleCounter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Drawable& drawable) override {
        osg::TriangleFunctor<Count> counter;
        drawable.accept(counter);
        count += counter.count;
    }
    int count = 0;

private:
    struct Count {
        int count = 0;
        void operator()(const osg::Vec3&, const osg::Vec3&, const osg::Vec3&) { ++count; }
    };
};

// Models as other programs write them, read as a project's model file is:
// each whole, with its triangles where the file puts them and the pictures
// its materials name, and no note of anything unread.
TEST_F(ModelFilesTest, ModelFilesOfOtherWritersAreReadWhole) {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path data = fs::path(source) / "graphics/tests/data/foreign";
    for (const fs::path& file : fs::directory_iterator(data)) fs::copy_file(file, mFolder / file.filename());
    // Two boxes from one OBJ file (five faces of 0..10 x 0..10 x 0..5 and a
    // square at x 100..110), the first material naming checker.png. The OBJ
    // reader turns y up to z up: (x, y, z) to (x, -z, y).
    const osg::Vec3 objLow(0, -5, 0);
    const osg::Vec3 objHigh(110, 0, 10);
    const struct {
        const char* file;
        const char* form;
        int triangles;
        osg::Vec3 low;
        osg::Vec3 high;
        int textures;
    } cases[] = {
        {"two_assimp.obj", "assimp's writer: quads, normals, uvs of three numbers", 8, objLow, objHigh, 2},
        // Faces counted back from the last vertex, a pentagon, objects and
        // groups, materials changing, a material library with a space in its
        // name, vertex colours after the positions, a tab, a face continued on
        // the next line, faces without normals or without uvs, CR LF.
        {"forms.obj", "the forms the format allows", 7, osg::Vec3(0, 0, 0), osg::Vec3(110, 0, 15), 2},
        {"two_b.stl", "assimp's binary writer", 8, osg::Vec3(0, 0, 0), osg::Vec3(110, 10, 5), 0},
        {"two_a.stl", "assimp's text writer", 8, osg::Vec3(0, 0, 0), osg::Vec3(110, 10, 5), 0},
        // A facet of no area in each: the reader keeps it as it is.
        {"solid_header_binary.stl", "binary, the header beginning with \"solid\"", 3, osg::Vec3(0, 0, 0),
         osg::Vec3(10, 10, 2), 0},
        {"odd_text.stl", "text in upper case, tabs, several spaces, exponents, CR LF", 3, osg::Vec3(0, 0, 0),
         osg::Vec3(10, 10, 2), 0},
        {"two_osgconv.osgt", "osgconv's text scene", 8, objLow, objHigh, 2},
        {"two_osgconv.osgb", "osgconv's binary scene", 8, objLow, objHigh, 2},
        {"two_osgconv.ive", "osgconv's ive scene", 8, objLow, objHigh, 2},
        {"two_osgconv.osg", "osgconv's old text scene", 8, objLow, objHigh, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.form);
        RkGsUnreadFiles::take();
        const osg::ref_ptr<osg::Node> model = scenefiles::readModelFile(mFolder / c.file);
        ASSERT_TRUE(model.valid());
        for (const RkGsUnreadFiles::Note& note : RkGsUnreadFiles::take())
            ADD_FAILURE() << platform::wideToUtf8(note.path) << ": " << platform::wideToUtf8(note.reason);
        TriangleCounter triangles;
        model->accept(triangles);
        EXPECT_EQ(triangles.count, c.triangles);
        osg::ComputeBoundsVisitor bounds;
        model->accept(bounds);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(bounds.getBoundingBox()._min[axis], c.low[axis], 1e-4) << axis;
            EXPECT_NEAR(bounds.getBoundingBox()._max[axis], c.high[axis], 1e-4) << axis;
        }
        TextureCounter textures;
        model->accept(textures);
        EXPECT_EQ(textures.count, c.textures);
    }
}

TEST_F(ModelFilesTest, TheMaterialLibraryAnObjModelNamesIsFoundWhateverTheCase) {
    // As a model made on Windows names it: capitals, a Windows path.
    ASSERT_TRUE(writeQuadrantPicture(mFolder / "skin.png", 4, 4));
    writeTestFile(mFolder / "skin.mtl", "newmtl skin\nKd 1 1 1\nmap_Kd SKIN.PNG\n");
    const std::string body = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl skin\nf 1/1 2/2 3/3\n";
    for (const char* library : {"skin.mtl", "SKIN.MTL", "C:\\Models\\Skin.mtl"}) {
        SCOPED_TRACE(library);
        const fs::path file = mFolder / "part.obj";
        writeTestFile(file, "mtllib " + std::string(library) + "\n" + body);
        RkGsUnreadFiles::take();
        const osg::ref_ptr<osg::Node> model = scenefiles::readModelFile(file);
        ASSERT_TRUE(model.valid());
        TextureCounter textures;
        model->accept(textures);
        EXPECT_EQ(textures.count, 1);
        EXPECT_TRUE(RkGsUnreadFiles::take().empty());
    }
}

TEST_F(ModelFilesTest, ObjModelsNamingCornersTheyDoNotHaveAreRefused) {
    // Three vertices; the reader turns (x, y, z) to (x, -z, y).
    const std::string vertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    const struct {
        const char* form;
        std::string bytes;
        bool read;
    } cases[] = {
        {"corners counted from the first", vertices + "f 1 2 3\n", true},
        {"corners counted back", vertices + "f -3 -2 -1\n", true},
        {"corners named before their vertices", "f 1 2 3\n" + vertices, true},
        {"a face continued on the next line, tabs", "\tv 0 0 0\nv\t1 0 0\nv 1 1 0\nf 1 2 \\\r\n 3\n", true},
        {"lines and points", vertices + "l 1 2 3\np 2\n", true},
        // The reader drops texture and normal indices it does not have.
        {"texture and normal indices past their lists", vertices + "vt 0 0\nvn 0 0 1\nf 1/1/1 2/9/1 3/1/9\n", true},
        // The reader took these corners from outside its vertex list (the
        // last two crashed it).
        {"a face corner past the last vertex", vertices + "f 1 2 4\n", false},
        {"a face corner 0", vertices + "f 0 1 2\n", false},
        {"a face corner counted back past the first vertex", vertices + "f -1 -2 -4\n", false},
        {"a corner counted back before the vertices", "f -1 -2 -3\n" + vertices, false},
        {"a line corner past the last vertex", vertices + "l 1 9000000\n", false},
        {"a point past the last vertex", vertices + "f 1 2 3\np 9000000\n", false},
        {"a face corner past the last vertex on a continued line", vertices + "f 1 2 \\\n4\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const osg::ref_ptr<osg::Node> model = readExpecting(c.read ? "sound.obj" : "damaged.obj", c.bytes, c.read);
        if (!model) continue;
        osg::ComputeBoundsVisitor bounds;
        model->accept(bounds);
        EXPECT_EQ(bounds.getBoundingBox()._min, osg::Vec3(0, 0, 0));
        EXPECT_EQ(bounds.getBoundingBox()._max, osg::Vec3(1, 0, 1));
    }
}

namespace {

// A DXF model of blocks L1..L`levels`, each placing the one below it `fan`
// times (L0 holds one line), and one reference to the top block from the
// drawing: fan^levels lines once expanded, in a few kilobytes.
std::string nestedDxfBlocks(int levels, int fan) {
    std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nL0\n70\n0\n10\n0\n20\n0\n30\n0\n"
                       "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n8\n0\n";
    for (int level = 1; level <= levels; ++level) {
        text += "0\nBLOCK\n8\n0\n2\nl" + std::to_string(level) + "\n70\n0\n10\n0\n20\n0\n30\n0\n";
        for (int i = 0; i < fan; ++i)
            text += "0\nINSERT\n8\n0\n2\nL" + std::to_string(level - 1) + "\n10\n" + std::to_string(i) +
                    "\n20\n0\n30\n0\n41\n0.5\n42\n0.5\n";
        text += "0\nENDBLK\n8\n0\n";
    }
    return text + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nL" + std::to_string(levels) +
           "\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
}

}  // namespace

TEST_F(ModelFilesTest, DxfModelsWhoseBlocksExpandBeyondAnyDrawingAreRefused) {
    // The scene library's DXF reader builds every placed copy of a block in
    // memory: ten million lines from a few kilobytes took it 50 s and
    // 900 MB, nine levels would take the program's memory. Blocks that place
    // blocks within what drawings hold, or that place themselves, are read.
    const std::string selfPlacing = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nA\n70\n0\n10\n0\n20\n0\n30\n0\n"
                                    "0\nINSERT\n8\n0\n2\nA\n10\n0\n20\n0\n30\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n"
                                    "11\n1\n21\n1\n31\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                                    "0\nINSERT\n8\n0\n2\nA\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
    const struct {
        const char* form;
        std::string bytes;
        bool read;
    } cases[] = {
        {"a thousand lines by three levels of ten", nestedDxfBlocks(3, 10), true},
        {"a block that places itself", selfPlacing, true},
        {"ten million lines by seven levels of ten", nestedDxfBlocks(7, 10), false},
        {"a billion lines by nine levels of ten", nestedDxfBlocks(9, 10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        readExpecting(c.read ? "sound.dxf" : "damaged.dxf", c.bytes, c.read);
    }
    // The bound: 2^22 entities are taken, one row more is not.
    std::string reason;
    EXPECT_TRUE(scenefiles::checkDxfExpansion(nestedDxfBlocks(2, 2048), &reason)) << reason;
    EXPECT_FALSE(scenefiles::checkDxfExpansion(nestedDxfBlocks(2, 2049), &reason));
    EXPECT_NE(reason.find("4194304"), std::string::npos) << reason;
}

TEST_F(ModelFilesTest, TextStlFilesAreReadWhateverTheCaseOfTheirKeywords) {
    // Two triangles spanning (0,0,0)-(10,10,2). The keywords of the text form
    // are lower case, but some writers put them in upper case; a binary file
    // whose header begins with "SOLID" stays binary.
    const std::string text =
        "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 10 0 0\nvertex 0 10 0\nendloop\n"
        "endfacet\nfacet normal 0 0 1\nouter loop\nvertex 10 10 2\nvertex 10 0 0\nvertex 0 10 0\nendloop\n"
        "endfacet\nendsolid part\n";
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string mixed;
    for (char c : text) mixed += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const char* word : {"solid", "facet", "vertex", "endloop"})
        for (std::size_t at = mixed.find(word); at != std::string::npos; at = mixed.find(word, at + 1))
            mixed[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[at])));
    std::string binary(80, ' ');
    binary.replace(0, 10, "SOLID part");
    const auto put = [&binary](const void* data, std::size_t size) {
        binary.append(static_cast<const char*>(data), size);
    };
    const std::uint32_t count = 2;
    put(&count, 4);
    const float triangles[2][12] = {{0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 0, 1, 10, 10, 2, 10, 0, 0, 0, 10, 0}};
    for (const auto& triangle : triangles) {
        put(triangle, sizeof triangle);
        binary.append(2, '\0');
    }
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"lower case", text}, {"upper case", upper}, {"mixed case, CR LF", mixed}, {"binary", binary}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = mFolder / "part.stl";
        writeTestFile(file, c.bytes);
        const osg::ref_ptr<osg::Node> model = scenefiles::readModelFile(file);
        ASSERT_TRUE(model.valid());
        const osg::BoundingSphere bound = model->getBound();
        ASSERT_TRUE(bound.valid());
        EXPECT_NEAR(bound.center().x(), 5, 1e-5);
        EXPECT_NEAR(bound.center().y(), 5, 1e-5);
        EXPECT_NEAR(bound.center().z(), 1, 1e-5);
        EXPECT_NEAR(bound.radius(), std::sqrt(51.0), 1e-4);
    }
}

TEST_F(ModelFilesTest, FilesOutsideTheAllowListOrTooLargeAreNotRead) {
    const fs::path big = mFolder / "big.ive";
    { std::ofstream create(big); }
    fs::resize_file(big, scenefiles::kMaxModelFileBytes + 1);  // sparse: no disk taken
    writeTestFile(mFolder / "script.lua", "print('hello')\n");
    writeTestFile(mFolder / "notes.txt", "hello\n");
    const std::wstring paths[] = {
        big.wstring(),
        (mFolder / "script.lua").wstring(),
        (mFolder / "notes.txt").wstring(),
        L"http://example.invalid/box.ive",
        L"/vsicurl/http://example.invalid/box.ive",
        (mFolder / "missing.ive").wstring(),
        L"",
    };
    SysLogRecorder log;
    for (const std::wstring& path : paths) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        nextDraw();
        EXPECT_EQ(mFrame->iveModel(path.c_str()), 1);
        EXPECT_EQ(mGroup->getNumChildren(), 2u) << "nothing read, nothing added";
        EXPECT_EQ(mFrame->modelNode(), nullptr);
        nextDraw();
        EXPECT_EQ(mFrame->dxfModelPlaced(path.c_str(), RkGePoint(), RkGeVector(0, 0, 1), 0, 1), 1);
        ASSERT_NE(mFrame->modelNode(), nullptr) << "the placement stands, empty";
        EXPECT_EQ(mFrame->modelNode()->asGroup()->getNumChildren(), 0u);
        int32_t size = 1;
        EXPECT_EQ(mFrame->model3dsFileSize(path.c_str(), size), 0);
        EXPECT_EQ(size, 0);
    }
    EXPECT_GE(log.count("file type not allowed"), 4);
}

TEST_F(ModelFilesTest, ReadersOfAModelOpenOnlyAllowedFilesOnItsBehalf) {
    ASSERT_TRUE(writeQuadrantPicture(mFolder / "picture.png", 4, 4));
    osg::ref_ptr<osgDB::Options> options = scenefiles::modelReadOptions(mFolder.path());
    osgDB::ReadFileCallback* gate = options->getReadFileCallback();
    ASSERT_NE(gate, nullptr);
    using Status = osgDB::ReaderWriter::ReadResult::ReadStatus;
    const Status refused = osgDB::ReaderWriter::ReadResult::FILE_NOT_HANDLED;
    EXPECT_EQ(gate->readImage("script.lua", options.get()).status(), refused);
    EXPECT_EQ(gate->readImage("http://example.invalid/a.png", options.get()).status(), refused);
    EXPECT_EQ(gate->readNode("http://example.invalid/a.ive", options.get()).status(), refused);
    EXPECT_EQ(gate->readNode("archive.zip", options.get()).status(), refused);
    EXPECT_EQ(gate->readObject("anything.osg", options.get()).status(), refused);
    EXPECT_EQ(gate->readScript("any.lua", options.get()).status(), refused);
    EXPECT_EQ(gate->readShader("any.vert", options.get()).status(), refused);
    // An allowed picture reaches the reader, found in the model's folder.
    EXPECT_TRUE(gate->readImage("picture.png", options.get()).validImage());
}

TEST_F(ModelFilesTest, FilesAModelNamesAreFoundWhateverTheCaseAndThoseNotFoundAreNoted) {
    ASSERT_TRUE(writeQuadrantPicture(mFolder / "picture.png", 4, 4));
    osg::ref_ptr<osgDB::Options> options = scenefiles::modelReadOptions(mFolder.path(), "/models/jeep1.3ds");
    osgDB::ReadFileCallback* gate = options->getReadFileCallback();
    RkGsUnreadFiles::take();
    // As a model made on Windows names them: capitals, a Windows path.
    for (const char* name : {"PICTURE.PNG", "C:\\3DSMAX\\MAPS\\Picture.png", "maps/PICTURE.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(gate->readImage(name, options.get()).validImage());
    }
    // In a folder beside the model, named by a relative path with Windows
    // separators or other capitals.
    fs::create_directories(mFolder / "maps" / "Wood");
    ASSERT_TRUE(writeQuadrantPicture(mFolder / "maps" / "Wood" / "grain.png", 4, 4));
    for (const char* name : {"maps\\Wood\\grain.png", "MAPS\\WOOD\\GRAIN.PNG", ".\\Maps/wood\\Grain.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(gate->readImage(name, options.get()).validImage());
    }
    osgDB::FindFileCallback* finder = options->getFindFileCallback();
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(fs::path(finder->findDataFile("Maps\\WOOD\\grain.PNG", options.get(), osgDB::CASE_INSENSITIVE)),
              mFolder / "maps" / "Wood" / "grain.png");
    EXPECT_TRUE(RkGsUnreadFiles::take().empty());
    // A picture that is nowhere, and one that is there but no picture.
    writeTestFile(mFolder / "broken.png", "no picture");
    EXPECT_EQ(gate->readImage("JEEP1.JPG", options.get()).status(), osgDB::ReaderWriter::ReadResult::FILE_NOT_FOUND);
    EXPECT_FALSE(gate->readImage("BROKEN.PNG", options.get()).validImage());
    const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].path, L"JEEP1.JPG");
    EXPECT_NE(notes[0].reason.find(L"jeep1.3ds"), std::wstring::npos);
    EXPECT_NE(notes[0].reason.find(L"找不到"), std::wstring::npos);
    EXPECT_EQ(notes[1].path, L"BROKEN.PNG");
}

TEST_F(ModelFilesTest, APictureAModelNamesReachesItsReaderOnlyWhenItsStructureIsSound) {
    ASSERT_TRUE(writeQuadrantPicture(mFolder / "picture.png", 4, 4));
    const std::string sound = readTestFile(mFolder / "picture.png");
    // A chunk that runs past the end kept the PNG reader reading for ever.
    writeTestFile(mFolder / "endless.png", sound.substr(0, 33) + std::string("\x00\x00\x00\x20" "cHRM\x01\x02", 10));
    // A graphic control extension without its block made the GIF reader follow a null pointer.
    writeTestFile(mFolder / "null.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                                    "\x21\xf9\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                                                    "\x02\x02\x44\x01\x00\x3b",
                                                    38));
    osg::ref_ptr<osgDB::Options> options = scenefiles::modelReadOptions(mFolder.path(), "/models/jeep1.3ds");
    osgDB::ReadFileCallback* gate = options->getReadFileCallback();
    RkGsUnreadFiles::take();
    EXPECT_TRUE(gate->readImage("PICTURE.PNG", options.get()).validImage());
    EXPECT_FALSE(gate->readImage("endless.png", options.get()).validImage());
    EXPECT_FALSE(gate->readImage("NULL.GIF", options.get()).validImage());
    const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].path, L"endless.png");
    EXPECT_EQ(notes[1].path, L"NULL.GIF");
    EXPECT_NE(notes[1].reason.find(L"无法读取"), std::wstring::npos);
}

TEST_F(ModelFilesTest, WhatAReaderThrowsIsCaughtAndItsFileNoted) {
    // Cut short, these drawings make the scene library's DXF reader throw.
    std::vector<fs::path> cut;
    for (const char* name : {"hatches_1.dxf", "issue100.dxf"}) {
        const fs::path fixture = sharedFixtureFolder("dxf") / name;
        if (!fs::exists(fixture)) GTEST_SKIP() << "no DXF fixtures";
        std::ifstream in(fixture, std::ios::binary);
        std::string bytes(60000, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        cut.push_back(mFolder / (std::string("cut-") + name));
        writeTestFile(cut.back(), bytes);
    }
    RkGsUnreadFiles::take();
    for (const fs::path& file : cut) {
        SCOPED_TRACE(file.string());
        nextDraw();
        EXPECT_EQ(mFrame->dxfModel(file.wstring().c_str()), 1);
        EXPECT_EQ(mFrame->modelNode(), nullptr) << "nothing drawn";
        EXPECT_EQ(scenefiles::readModelFile(file), nullptr);
    }
    const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
    ASSERT_EQ(notes.size(), 2u) << "each file noted once";
    EXPECT_EQ(notes[0].path, cut[0].wstring());
    EXPECT_EQ(notes[0].reason, L"文件已损坏，读取时出错");

    // Any exception, of any type, ends the read with its failed answer.
    EXPECT_EQ(scenefiles::readOutside("x.3ds", false, -1, []() -> int { throw std::runtime_error("bad"); }), -1);
    EXPECT_EQ(scenefiles::readOutside("x.3ds", false, -1, []() -> int { throw 7; }), -1);
    EXPECT_EQ(scenefiles::readOutside("x.3ds", false, -1, [] { return 3; }), 3);
    EXPECT_TRUE(RkGsUnreadFiles::take().empty()) << "not noted when not asked";
    // A missing model file and one of a type no reader takes are noted too.
    nextDraw();
    mFrame->dxfModel((mFolder / "missing.dxf").wstring().c_str());
    mFrame->iveModel((mFolder / "notes.txt").wstring().c_str());
    const std::vector<RkGsUnreadFiles::Note> more = RkGsUnreadFiles::take();
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0].reason, L"找不到该文件");
    EXPECT_EQ(more[1].reason, L"不读取这种类型的文件");
}

TEST_F(ModelFilesTest, CtmMeshesAddNothing) {
    const std::string before = childNames(mGroup);
    for (const wchar_t* path : {L"/no/such/file.ctm", L""}) {
        EXPECT_EQ(mFrame->ctmMesh(path), 1);
        EXPECT_EQ(childNames(mGroup), before);
    }
    const fs::path ctm = sharedFixtureFolder("ctm");
    if (!ctm.empty()) {
        EXPECT_EQ(mFrame->ctmMesh((ctm / "squares.ctm").wstring().c_str()), 1);
    }
    EXPECT_EQ(childNames(mGroup), before);
}

TEST_F(ModelFilesTest, TextureRecordsCopyAndRebuildTheModelTextures) {
    const fs::path model = copyFixture("cube_with_diffuse_texture.3DS");
    if (model.empty()) GTEST_SKIP() << "no fixtures";
    ASSERT_TRUE(writeQuadrantPicture(mFolder / "TEST.PNG", 16, 8));
    std::string bytes = readTestFile(model);
    std::vector<unsigned char> buffer(bytes.size());
    ASSERT_EQ(mFrame->model3dsFromFile(model.wstring().c_str(), static_cast<int32_t>(buffer.size()), buffer.data()), 1);

    int32_t count = 0, imageSize = 0, textureSize = 0;
    ASSERT_EQ(mFrame->modelTextureCount(count, imageSize, textureSize), 1);
    EXPECT_EQ(imageSize, 240);
    EXPECT_EQ(textureSize, 400);
    ASSERT_EQ(count, 1);

    std::vector<unsigned char> imageRecord(240), textureRecord(400);
    KtArray<unsigned char*> imageRecords, pixels, textureRecords;
    KtArray<int32_t> byteCounts;
    imageRecords.append(imageRecord.data());
    textureRecords.append(textureRecord.data());
    ASSERT_EQ(mFrame->modelTextureImagesOut(imageRecords, pixels, textureRecords, byteCounts), 1);
    ASSERT_EQ(pixels.length(), 1);
    EXPECT_EQ(byteCounts[0], 16 * 8 * 3);

    // Rebuilt onto another model, the texture has the same picture.
    nextDraw();
    ASSERT_EQ(mFrame->model3dsFromFile(model.wstring().c_str(), static_cast<int32_t>(buffer.size()), buffer.data()), 1);
    ASSERT_EQ(mFrame->modelTextureImagesIn(imageRecords, pixels, textureRecords, byteCounts), 1);
    osg::StateSet* state = mFrame->modelNode()->getStateSet();
    ASSERT_NE(state, nullptr);
    auto* texture = dynamic_cast<osg::Texture2D*>(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(texture, nullptr);
    const osg::Image* image = texture->getImage();
    EXPECT_EQ(image->s(), 16);
    EXPECT_EQ(image->t(), 8);
    EXPECT_EQ(std::memcmp(image->data(), pixels[0], static_cast<size_t>(byteCounts[0])), 0);

    // A pixel buffer shorter than the recorded picture rebuilds nothing.
    nextDraw();
    mFrame->model3dsFromFile(model.wstring().c_str(), static_cast<int32_t>(buffer.size()), buffer.data());
    byteCounts[0] -= 1;
    ASSERT_EQ(mFrame->modelTextureImagesIn(imageRecords, pixels, textureRecords, byteCounts), 1);
    EXPECT_TRUE(!mFrame->modelNode()->getStateSet() ||
                !mFrame->modelNode()->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    mFrame->clearModelTextures(pixels);
}

}  // namespace
