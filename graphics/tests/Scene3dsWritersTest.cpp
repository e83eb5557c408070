// Sound 3DS models in the forms other writers give them: key-framer nodes
// without id chunks, chunks the reader does not know anywhere, the key framer
// before the editor data, empty objects. Each passes the chunk check and is
// read from its file, with the node tree the file describes; a node whose
// parent is none of the nodes is still refused. Materials are found by the
// meshes that name them wherever the editor data gives them, and pictures
// named in the ANSI code page are found by their names here.
#include "GraphicsTestSupport.h"

#include "graphics/gs_osg/Scene3dsCheck.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "database/RkGsUnreadFiles.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <osg/ComputeBoundsVisitor>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/Texture>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

std::string le(uint32_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string chunk(uint16_t id, const std::string& body) {
    return le(id, 2) + le(static_cast<uint32_t>(6 + body.size()), 4) + body;
}

std::string text(const char* name) { return std::string(name) + '\0'; }

std::string floats(std::initializer_list<float> values) {
    std::string bytes;
    for (float value : values) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        bytes += le(bits, 4);
    }
    return bytes;
}

// A named object holding one triangle.
std::string triangleObject(const char* name) {
    const std::string points = chunk(0x4110, le(3, 2) + floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    const std::string faces = chunk(0x4120, le(1, 2) + le(0, 2) + le(1, 2) + le(2, 2) + le(0, 2));
    return chunk(0x4000, text(name) + chunk(0x4100, points + faces));
}

// An object node: its id chunk only when `id` is given, then its header.
std::string objectNode(const char* name, uint16_t parent, std::optional<uint16_t> id = std::nullopt) {
    std::string body;
    if (id) body += chunk(0xB030, le(*id, 2));
    body += chunk(0xB010, text(name) + le(0, 2) + le(0, 2) + le(parent, 2));
    return chunk(0xB002, body);
}

std::string editor(const std::string& body) { return chunk(0x3D3D, body); }
std::string keyFramer(const std::string& body) { return chunk(0xB000, body); }
std::string mainChunk(const std::string& body) { return chunk(0x4D4D, body); }
const std::string kVersion = chunk(0x0002, le(3, 4));

constexpr uint16_t kNoParent = 0xFFFF;

// The names of the node's ancestors, nearest first, joined by "<".
std::string ancestry(osg::Node* node) {
    std::string names;
    for (osg::Node* at = node; at && at->getNumParents() > 0;) {
        at = at->getParent(0);
        if (!at->getName().empty()) names += (names.empty() ? "" : "<") + at->getName();
    }
    return names;
}

int triangles(osg::Node* node) {
    struct Counter : osg::NodeVisitor {
        Counter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Drawable& drawable) override {
            if (const osg::Geometry* geometry = drawable.asGeometry())
                for (unsigned i = 0; i < geometry->getNumPrimitiveSets(); ++i)
                    count += static_cast<int>(geometry->getPrimitiveSet(i)->getNumIndices() / 3);
        }
        int count = 0;
    } counter;
    node->accept(counter);
    return counter.count;
}

TEST(Scene3dsWriters, SoundModelsOfOtherWritersAreReadWithTheirNodeTree) {
    struct Case {
        const char* form;
        std::string bytes;
        int triangles;
        // A node and the names above it in the scene, "" when not looked at.
        const char* node;
        const char* ancestry;
    };
    const std::string twoObjects = editor(triangleObject("T") + triangleObject("U"));
    const Case cases[] = {
        // Writers that leave out the id chunk: a node's id is its place
        // among the nodes, and its children name it by that place.
        {"nodes without ids", mainChunk(twoObjects + keyFramer(objectNode("T", kNoParent) + objectNode("U", 0))), 2,
         "U", "T"},
        {"a node without id under one with an id",
         mainChunk(twoObjects + keyFramer(objectNode("T", kNoParent, 7) + objectNode("U", 7))), 2, "U", "T"},
        {"ids given", mainChunk(twoObjects + keyFramer(objectNode("T", kNoParent, 0) + objectNode("U", 0, 1))), 2,
         "U", "T"},
        // A parent may come after its child, as long as the child is not
        // the first node.
        {"a parent after its child",
         mainChunk(editor(triangleObject("T") + triangleObject("U") + triangleObject("V")) +
                   keyFramer(objectNode("T", kNoParent, 0) + objectNode("U", 2, 1) + objectNode("V", kNoParent, 2))),
         3, "U", "V"},
        {"unknown chunks anywhere, version last",
         mainChunk(chunk(0x7777, "xyz") +
                   editor(chunk(0x6666, "") + chunk(0x4000, text("T") + chunk(0x5555, "12345")) + triangleObject("T")) +
                   kVersion),
         1, "", ""},
        {"key framer first",
         mainChunk(keyFramer(chunk(0xB00A, le(0, 4)) + objectNode("T", kNoParent, 0)) + editor(triangleObject("T"))),
         1, "", ""},
        {"empty objects and meshes",
         mainChunk(kVersion + editor(chunk(0x4000, text("E")) + chunk(0x4000, text("M") + chunk(0x4100, "")) +
                                     triangleObject("T"))),
         1, "", ""},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        std::string reason;
        EXPECT_TRUE(scenefiles::check3dsChunks(c.bytes, &reason)) << reason;
        const std::filesystem::path file = folder / "model.3ds";
        writeTestFile(file, c.bytes);
        const osg::ref_ptr<osg::Node> model = scenefiles::readModelFile(file);
        ASSERT_TRUE(model.valid());
        EXPECT_EQ(triangles(model.get()), c.triangles);
        if (*c.node == '\0') continue;
        osg::Node* node = findNamed(model.get(), c.node);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(ancestry(node), c.ancestry);
    }
}

// A named object holding one triangle at x `x`, its mesh matrix (when
// `matrix`) moving its frame there, as the format keeps points in world
// coordinates and the matrix beside them.
std::string movedTriangle(const char* name, float x, bool matrix) {
    const std::string points = chunk(0x4110, le(3, 2) + floats({x, 0, 0, x + 1, 0, 0, x, 1, 0}));
    const std::string faces = chunk(0x4120, le(1, 2) + le(0, 2) + le(1, 2) + le(2, 2) + le(0, 2));
    const std::string frame = matrix ? chunk(0x4160, floats({1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, 0})) : "";
    return chunk(0x4000, text(name) + chunk(0x4100, points + faces + frame));
}

// A camera's node and its target's, as a key framer of only a camera holds them.
std::string cameraNodes() {
    const std::string header = chunk(0xB010, text("Camera01") + le(0, 2) + le(0, 2) + le(kNoParent, 2));
    return chunk(0xB003, chunk(0xB030, le(0, 2)) + header) + chunk(0xB004, chunk(0xB030, le(1, 2)) + header);
}

TEST(Scene3dsWriters, MeshesThatTheKeyFramerDoesNotNameAreReadWhereTheFilePutsThem) {
    const std::string camera = chunk(0x4000, text("Camera01") + chunk(0x4700, floats({0, -50, 20, 0, 0, 0, 0, 45})));
    const std::string objects = editor(movedTriangle("T", 0, false) + movedTriangle("U", 50, true) + camera);
    const struct {
        const char* form;
        std::string bytes;
    } cases[] = {
        {"a key framer of a camera only", mainChunk(kVersion + objects + keyFramer(cameraNodes()))},
        {"a key framer naming one object", mainChunk(kVersion + objects + keyFramer(objectNode("T", kNoParent, 0)))},
        {"a key framer before the objects", mainChunk(keyFramer(objectNode("T", kNoParent)) + objects)},
        {"nodes without ids, a root and one object under it",
         mainChunk(objects + keyFramer(objectNode("ROOT", kNoParent) + objectNode("T", 0)))},
    };
    TestFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        std::string reason;
        ASSERT_TRUE(scenefiles::check3dsChunks(c.bytes, &reason)) << reason;
        std::string given = c.bytes;
        scenefiles::give3dsMeshesTheirNodes(given);
        EXPECT_GT(given.size(), c.bytes.size());
        EXPECT_TRUE(scenefiles::check3dsChunks(given, &reason)) << reason;
        const std::filesystem::path file = folder / "model.3ds";
        writeTestFile(file, c.bytes);
        const osg::ref_ptr<osg::Node> model = scenefiles::readModelFile(file);
        ASSERT_TRUE(model.valid());
        EXPECT_EQ(triangles(model.get()), 2) << "both objects are drawn";
        osg::ComputeBoundsVisitor bounds;
        model->accept(bounds);
        EXPECT_NEAR(bounds.getBoundingBox().xMin(), 0, 1e-5);
        EXPECT_NEAR(bounds.getBoundingBox().xMax(), 51, 1e-5) << "the moved triangle where its points lie";
        EXPECT_NEAR(bounds.getBoundingBox().yMax(), 1, 1e-5);
    }

    // Models whose nodes name every mesh, or without nodes, are left as they are.
    for (const std::string& bytes :
         {mainChunk(objects), mainChunk(objects + keyFramer(chunk(0xB00A, le(0, 4)))),
          mainChunk(objects + keyFramer(objectNode("T", kNoParent, 0) + objectNode("U", kNoParent, 1)))}) {
        std::string given = bytes;
        scenefiles::give3dsMeshesTheirNodes(given);
        EXPECT_EQ(given, bytes);
    }
}

// A material named `name` of diffuse colour (r, g, b), with the picture
// `picture` as its texture map when one is given.
std::string material(const char* name, uint8_t r, uint8_t g, uint8_t b, const char* picture = nullptr) {
    const std::string colour = chunk(0x0011, std::string{char(r), char(g), char(b)});
    std::string body = chunk(0xA000, text(name)) + chunk(0xA010, colour) + chunk(0xA020, colour);
    if (picture) body += chunk(0xA200, chunk(0x0030, le(100, 2)) + chunk(0xA300, text(picture)));
    return chunk(0xAFFF, body);
}

// A named object holding one triangle with mapping coordinates, its face
// of the material `materialName`.
std::string texturedTriangle(const char* name, const char* materialName) {
    const std::string points = chunk(0x4110, le(3, 2) + floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    const std::string group = chunk(0x4130, text(materialName) + le(1, 2) + le(0, 2));
    const std::string faces = chunk(0x4120, le(1, 2) + le(0, 2) + le(1, 2) + le(2, 2) + le(7, 2) + group);
    const std::string mapping = chunk(0x4140, le(3, 2) + floats({0, 0, 1, 0, 0, 1}));
    return chunk(0x4000, text(name) + chunk(0x4100, points + faces + mapping));
}

// The diffuse colour (the reader draws a textured material in grey) and the picture's file name (without its folder) that
// the drawable of the node named `name` is drawn with; an empty name when it
// has no picture.
struct Looks {
    osg::Vec4 diffuse;
    std::string picture;
};
std::optional<Looks> looksOf(osg::Node* model, const char* name) {
    struct Finder : osg::NodeVisitor {
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Drawable& drawable) override {
            if (!found) found = &drawable;
        }
        osg::Drawable* found = nullptr;
    } finder;
    osg::Node* node = findNamed(model, name);
    if (!node) return std::nullopt;
    node->accept(finder);
    if (!finder.found || !finder.found->getStateSet()) return std::nullopt;
    const osg::StateSet* state = finder.found->getStateSet();
    Looks looks;
    if (const auto* m = dynamic_cast<const osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL)))
        looks.diffuse = m->getDiffuse(osg::Material::FRONT);
    const auto* texture =
        dynamic_cast<const osg::Texture*>(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    if (texture && texture->getImage(0))
        looks.picture = std::filesystem::path(texture->getImage(0)->getFileName()).filename().string();
    return looks;
}

TEST(Scene3dsWriters, MaterialsAreFoundWhereverTheEditorDataGivesThem) {
    struct Case {
        const char* form;
        std::string editorBody;
    };
    const std::string materials = material("Skin", 255, 0, 0, "skin.png") + material("Plain", 0, 255, 0);
    const std::string objects = texturedTriangle("T", "Skin") + texturedTriangle("U", "Plain");
    const std::string scale = chunk(0x0100, floats({1}));
    const Case cases[] = {
        {"materials first", chunk(0x3D3E, le(3, 4)) + materials + objects + scale},
        {"materials after the objects", chunk(0x3D3E, le(3, 4)) + objects + scale + materials},
        {"materials between the objects",
         texturedTriangle("T", "Skin") + material("Skin", 255, 0, 0, "skin.png") + texturedTriangle("U", "Plain") +
             material("Plain", 0, 255, 0)},
    };
    TestFolder folder;
    osg::ref_ptr<osg::Image> picture = new osg::Image();
    picture->allocateImage(4, 4, 1, GL_RGB, GL_UNSIGNED_BYTE);
    std::memset(picture->data(), 0x80, picture->getTotalSizeInBytes());
    ASSERT_TRUE(scenefiles::writeImageFile(*picture, (folder / "skin.png").string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string bytes = mainChunk(kVersion + editor(c.editorBody));
        std::string reason;
        EXPECT_TRUE(scenefiles::check3dsChunks(bytes, &reason)) << reason;
        const std::filesystem::path file = folder / "model.3ds";
        writeTestFile(file, bytes);
        const osg::ref_ptr<osg::Node> model = scenefiles::readModelFile(file);
        ASSERT_TRUE(model.valid());
        EXPECT_EQ(triangles(model.get()), 2);
        const std::optional<Looks> skin = looksOf(model.get(), "T");
        const std::optional<Looks> plain = looksOf(model.get(), "U");
        ASSERT_TRUE(skin && plain);
        EXPECT_EQ(skin->picture, "skin.png");
        EXPECT_EQ(plain->picture, "");
        EXPECT_GT(plain->diffuse.g(), 0.9f);
        EXPECT_LT(plain->diffuse.r(), 0.1f);
    }
}

// A model made on Chinese Windows names its pictures in the ANSI code page
// (GBK); the picture beside it has the UTF-8 name of this system's files.
TEST(Scene3dsWriters, PicturesNamedInTheAnsiCodePageAreFound) {
    TestFolder folder;
    osg::ref_ptr<osg::Image> picture = new osg::Image();
    picture->allocateImage(4, 4, 1, GL_RGB, GL_UNSIGNED_BYTE);
    std::memset(picture->data(), 0x80, picture->getTotalSizeInBytes());
    ASSERT_TRUE(scenefiles::writeImageFile(*picture, platform::utf8ToGbk((folder / "木纹.png").string())));
    ASSERT_TRUE(std::filesystem::exists(folder / "木纹.png"));
    const struct {
        const char* form;
        std::string name;
        const char* found;  // the picture's file name, "" when it is not found
    } cases[] = {
        {"a GBK name", platform::utf8ToGbk("木纹.png"), "木纹.png"},
        {"a UTF-8 name", "木纹.png", "木纹.png"},
        {"a Windows path in GBK, the name in upper case", platform::utf8ToGbk("D:\\模型\\贴图\\木纹.PNG"), "木纹.png"},
        {"a GBK name of no file", platform::utf8ToGbk("石材.png"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string bytes = mainChunk(kVersion + editor(material("Skin", 255, 0, 0, c.name.c_str()) +
                                                              texturedTriangle("T", "Skin")));
        const std::filesystem::path file = folder / "model.3ds";
        writeTestFile(file, bytes);
        RkGsUnreadFiles::take();
        const osg::ref_ptr<osg::Node> model = scenefiles::readModelFile(file);
        ASSERT_TRUE(model.valid());
        const std::optional<Looks> looks = looksOf(model.get(), "T");
        ASSERT_TRUE(looks);
        EXPECT_EQ(looks->picture, c.found);
        const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
        if (*c.found != '\0') {
            EXPECT_TRUE(notes.empty());
        } else {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].path, L"石材.png") << "the note names the picture as the model does";
        }
    }
}

TEST(Scene3dsWriters, MaterialsFirstMovesOnlyTheEditorsMaterials) {
    const std::string objects = texturedTriangle("T", "Skin");
    const std::string skin = material("Skin", 255, 0, 0);
    const std::string keys = keyFramer(objectNode("T", kNoParent, 0));
    std::string bytes = mainChunk(kVersion + editor(objects + skin) + keys) + "tail";
    scenefiles::put3dsMaterialsFirst(bytes);
    EXPECT_EQ(bytes, mainChunk(kVersion + editor(skin + objects) + keys) + "tail");
    // Bytes that are no 3DS model, or whose main chunk runs past them, stay as they are.
    for (const std::string& other : {std::string("solid x"), mainChunk(editor(objects + skin)).substr(0, 40)}) {
        std::string copy = other;
        scenefiles::put3dsMaterialsFirst(copy);
        EXPECT_EQ(copy, other);
    }
}

TEST(Scene3dsWriters, NodesWhoseParentIsNoNodeAreStillRefused) {
    const std::string objects = editor(triangleObject("T") + triangleObject("U"));
    struct Case {
        const char* damage;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"a parent that is no node", mainChunk(objects + keyFramer(objectNode("T", kNoParent) + objectNode("U", 5))),
         "node parent missing"},
        {"two nodes of id 1",
         mainChunk(objects + keyFramer(objectNode("T", kNoParent, 1) + objectNode("U", 1))), "node ids not unique"},
        {"a node without its header", mainChunk(objects + keyFramer(chunk(0xB002, chunk(0xB030, le(0, 2))))),
         "node without its header"},
        // The reader unlinks a node from the one before it when it moves the
        // node under its parent; the first node has none before it.
        {"the first node under a later one",
         mainChunk(objects + keyFramer(objectNode("T", 1, 0) + objectNode("U", kNoParent, 1))),
         "first node has a parent"},
        // The reader passes over a key framer inside the key framer; its
        // nodes do not stand in for the ones before it.
        {"a key framer inside the key framer, after a node whose parent is no node",
         mainChunk(objects + keyFramer(objectNode("T", kNoParent) + objectNode("U", 5) +
                                       keyFramer(objectNode("C", kNoParent)))),
         "node parent missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        std::string reason;
        EXPECT_FALSE(scenefiles::check3dsChunks(c.bytes, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(scenefiles::readModelBytesHere(c.bytes, "3ds", {}).valid());
    }
}

}  // namespace
